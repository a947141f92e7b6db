// The committed sounds are exactly what the synthesiser writes, and they load in the game.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/audio/audio.h"

namespace fs = std::filesystem;

namespace {

const fs::path kSounds = fs::path(ZL_SOURCE_ASSETS) / "sounds";
// The music is Ogg Vorbis, the effects WAV.
const char* const kFiles[] = {"bgm_loop.ogg",  "fall_small.wav",  "fall_medium.wav", "fall_large.wav",
                              "grass_cut.wav", "coin.wav",        "purchase.wav",    "purchase_refused.wav",
                              "time_up.wav",   "part_change.wav", "button_click.wav"};
const fs::path kMusic = kSounds / "bgm_loop.ogg";

// Reads a whole file unformatted. A file that cannot be opened gives an empty string rather than
// an error, so callers check the size before they trust a comparison.
std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SoundSynth, RegeneratesTheCommittedSoundsByteForByte) {
#ifndef ZL_SOUNDSYNTH
  GTEST_SKIP() << "the synthesiser is not built (ZL_BUILD_TOOLS=OFF)";
#else
  fs::path out = fs::path(testing::TempDir()) / ("zl_synth_" + std::to_string(::getpid()));
  std::string command = std::string("\"") + ZL_SOUNDSYNTH + "\" \"" + out.string() + "\" >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  for (const char* file : kFiles) {
    std::string made = Bytes(out / file);
    ASSERT_FALSE(made.empty()) << file;
    EXPECT_TRUE(made == Bytes(kSounds / file))
        << file << " differs from the synthesiser's output: regenerate the sounds";
  }
  fs::remove_all(out);
#endif
}

TEST(SoundSynth, CommittedSoundsAreShortMonoFilesThatLoad) {
  for (const char* file : kFiles) {
    fs::path path = kSounds / file;
    std::string error;
    zl::AudioClipRef clip = zl::AudioClip::Load(std::string("sounds/") + file, &error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->channels(), 1) << path;
    EXPECT_EQ(clip->rate(), 22050) << path;
    if (path == kMusic) {
      // Eight bars at 126 beats a minute, 10,500 frames a beat, to the frame: the decoder
      // ends the loop where the music ends, so that its beat holds round the loop.
      EXPECT_EQ(clip->frames(), int64_t{8 * 4 * 10500} * zl::AudioFormat::kRate / 22050);
      EXPECT_LT(fs::file_size(path), 100'000u) << "the music is compressed";
    } else {
      EXPECT_LE(clip->length(), 2.5f) << path;
    }
  }
}

// The loop's last sample leads into its first as smoothly as neighbouring samples do.
TEST(SoundSynth, MusicLoopHasNoSeam) {
  zl::AudioClipRef clip = zl::AudioClip::LoadOgg(kMusic.string());
  ASSERT_TRUE(clip);
  const int64_t n = clip->frames();
  float largest_step = 0;
  for (int64_t f = 1; f < n; ++f)
    largest_step = std::max(largest_step, std::fabs(clip->Sample(f, 0) - clip->Sample(f - 1, 0)));
  float seam = std::fabs(clip->Sample(0, 0) - clip->Sample(n - 1, 0));
  EXPECT_LT(seam, largest_step * 0.5f);
  EXPECT_GT(largest_step, 0.01f);  // the music is not silence
}

}  // namespace
