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
const char* const kNames[] = {"bgm_loop", "fall_small",       "fall_medium", "fall_large",  "grass_cut",   "coin",
                              "purchase", "purchase_refused", "time_up",     "part_change", "button_click"};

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
  for (const char* name : kNames) {
    std::string file = std::string(name) + ".wav";
    std::string made = Bytes(out / file);
    ASSERT_FALSE(made.empty()) << file;
    EXPECT_TRUE(made == Bytes(kSounds / file))
        << file << " differs from the synthesiser's output: regenerate the sounds";
  }
  fs::remove_all(out);
#endif
}

TEST(SoundSynth, CommittedSoundsAreSmallMonoFilesThatLoad) {
  for (const char* name : kNames) {
    fs::path path = kSounds / (std::string(name) + ".wav");
    std::string bytes = Bytes(path);
    ASSERT_GE(bytes.size(), 44u) << path;
    auto u16 = [&](size_t at) { return uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8; };
    EXPECT_EQ(u16(22), 1) << path << ": mono";
    EXPECT_EQ(u16(24) | u16(26) << 16, 22050) << path;
    EXPECT_EQ(u16(34), 16) << path << ": 16-bit";
    std::string error;
    zl::AudioClipRef clip = zl::AudioClip::LoadWav(path.string(), &error);
    ASSERT_TRUE(clip) << error;
    if (std::string(name) == "bgm_loop") {
      EXPECT_GE(clip->length(), 8.0f);
      EXPECT_LE(clip->length(), 16.0f);
    } else {
      EXPECT_LE(clip->length(), 2.5f) << path;
    }
  }
}

// The loop's last sample leads into its first as smoothly as neighbouring samples do.
TEST(SoundSynth, MusicLoopHasNoSeam) {
  zl::AudioClipRef clip = zl::AudioClip::LoadWav((kSounds / "bgm_loop.wav").string());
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
