#include "platform/audio/audio.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/core/log.h"
#include "support/wav_bytes.h"

using namespace zl;
namespace fs = std::filesystem;

namespace {

constexpr int kCh = AudioFormat::kChannels;

// A stereo clip whose left channel counts frames (0.001 per frame) and right is negative.
AudioClipRef Ramp(int frames) {
  // Counting starts at 0.001 rather than 0, so even the first frame differs from silence. The
  // opposite sign on the right channel exposes swapped channels.
  std::vector<float> s;
  for (int f = 0; f < frames; ++f) {
    s.push_back(0.001f * (f + 1));
    s.push_back(-0.001f * (f + 1));
  }
  return AudioClip::FromSamples("ramp", s);
}

// Samples are interleaved, so frame f begins at index f * kCh and its right sample is the one
// after.
float Left(const std::vector<float>& mix, int frame) { return mix[frame * kCh]; }

TEST(AudioMixer, PlaysAVoiceAtItsGainThenEndsIt) {
  AudioMixer mixer;
  auto id = mixer.Start(Ramp(100), 0.5f, false);
  EXPECT_EQ(mixer.State(id), AudioMixer::VoiceState::Playing);
  std::vector<float> mix = mixer.Render(60);
  EXPECT_FLOAT_EQ(Left(mix, 0), 0.0005f);
  // Frame 59 of the ramp holds 0.06, which the gain of 0.5 halves to 0.03.
  EXPECT_FLOAT_EQ(Left(mix, 59), 0.03f);
  EXPECT_FLOAT_EQ(mix[59 * kCh + 1], -0.03f);
  EXPECT_EQ(mixer.Position(id), 60);
  mix = mixer.Render(60);  // the last 40 frames, then silence
  // The second block starts at clip frame 60, so its frame 39 is clip frame 99: 0.1 times 0.5.
  EXPECT_FLOAT_EQ(Left(mix, 39), 0.05f);
  EXPECT_EQ(Left(mix, 40), 0.0f);
  EXPECT_EQ(mixer.State(id), AudioMixer::VoiceState::Ended);
  EXPECT_EQ(mixer.VoiceCount(), 0);
}

TEST(AudioMixer, AVoiceEndsOnTheBlockThatPlaysItsLastFrame) {
  AudioMixer mixer;
  auto id = mixer.Start(Ramp(50), 1, false);
  // Exactly the clip's length is rendered. The voice must not need a further, silent block before
  // it counts as ended.
  mixer.Render(50);
  EXPECT_EQ(mixer.State(id), AudioMixer::VoiceState::Ended);
}

TEST(AudioMixer, VoicesOverlapAndTheSumIsClipped) {
  AudioMixer mixer;
  mixer.Start(Ramp(100), 1, false);
  mixer.Render(10);
  auto second = mixer.Start(Ramp(100), 1, false);
  std::vector<float> mix = mixer.Render(10);
  // The first voice is already at frame 10 and gives 0.011, while the second starts its own ramp
  // at 0.001.
  EXPECT_FLOAT_EQ(Left(mix, 0), 0.011f + 0.001f);
  EXPECT_EQ(mixer.VoiceCount(), 2);

  AudioMixer loud;
  // Two voices of 0.8 add up to 1.6, which must be limited to 1, and likewise to -1 on the other
  // side.
  loud.Start(AudioClip::FromSamples("loud", {0.8f, -0.8f, 0.8f, -0.8f}), 1, false);
  loud.Start(AudioClip::FromSamples("loud", {0.8f, -0.8f, 0.8f, -0.8f}), 1, false);
  mix = loud.Render(2);
  EXPECT_EQ(mix[0], 1.0f);
  EXPECT_EQ(mix[1], -1.0f);
  // No started voice may get the id 0.
  EXPECT_NE(second, 0u);
}

TEST(AudioMixer, LoopingVoiceWrapsAround) {
  AudioMixer mixer;
  auto id = mixer.Start(Ramp(30), 1, true);
  // 75 frames are two full passes of 30 plus 15. The last frame rendered is therefore clip frame
  // 14, worth 0.015, and the next position is 15.
  std::vector<float> mix = mixer.Render(75);
  EXPECT_FLOAT_EQ(Left(mix, 29), 0.03f);
  EXPECT_FLOAT_EQ(Left(mix, 30), 0.001f);
  EXPECT_FLOAT_EQ(Left(mix, 74), 0.015f);
  EXPECT_EQ(mixer.Position(id), 15);
  EXPECT_EQ(mixer.State(id), AudioMixer::VoiceState::Playing);
  // Turning the loop off lets it run to the end of the clip.
  mixer.SetLoop(id, false);
  // Playback goes on from position 15, so the remaining 15 frames fill block frames 0 to 14 and
  // the rest of the block is silent.
  mix = mixer.Render(30);
  EXPECT_FLOAT_EQ(Left(mix, 14), 0.03f);
  EXPECT_EQ(Left(mix, 15), 0.0f);
  EXPECT_EQ(mixer.State(id), AudioMixer::VoiceState::Ended);
}

TEST(AudioMixer, PauseKeepsThePositionAndStopEndsTheVoice) {
  AudioMixer mixer;
  auto id = mixer.Start(Ramp(100), 1, false);
  mixer.Render(20);
  mixer.SetPaused(id, true);
  EXPECT_EQ(mixer.State(id), AudioMixer::VoiceState::Paused);
  std::vector<float> mix = mixer.Render(20);
  EXPECT_EQ(Left(mix, 0), 0.0f);
  // The block rendered during the pause must not advance the voice.
  EXPECT_EQ(mixer.Position(id), 20);
  mixer.SetPaused(id, false);
  mixer.SetGain(id, 2);
  mix = mixer.Render(1);
  // Clip frame 20 holds 0.021, doubled by the new gain. Both the kept position and the changed
  // gain are needed to get 0.042.
  EXPECT_FLOAT_EQ(Left(mix, 0), 0.042f);
  mixer.Stop(id);
  EXPECT_EQ(mixer.State(id), AudioMixer::VoiceState::Ended);
  // An ended voice reports position 0, not the place where it was stopped.
  EXPECT_EQ(mixer.Position(id), 0);
  mixer.SetPaused(id, false);  // harmless on an ended voice
  EXPECT_EQ(mixer.State(id), AudioMixer::VoiceState::Ended);
}

TEST(AudioMixer, TooManyVoicesEndTheOldestOneShots) {
  AudioMixer mixer;
  auto music = mixer.Start(Ramp(100), 1, true);
  std::vector<AudioMixer::VoiceId> shots;
  // Together with the loop this starts kMaxVoices + 6 voices, so six have to go. The loop is the
  // oldest but is spared, which leaves shots 0 to 5 as the ones ended.
  for (int i = 0; i < AudioMixer::kMaxVoices + 5; ++i) shots.push_back(mixer.Start(Ramp(100), 1, false));
  EXPECT_EQ(mixer.VoiceCount(), AudioMixer::kMaxVoices);
  EXPECT_EQ(mixer.State(music), AudioMixer::VoiceState::Playing);  // a loop is never dropped
  for (int i = 0; i < 6; ++i) EXPECT_EQ(mixer.State(shots[i]), AudioMixer::VoiceState::Ended) << i;
  EXPECT_EQ(mixer.State(shots[6]), AudioMixer::VoiceState::Playing);
  EXPECT_EQ(mixer.State(shots.back()), AudioMixer::VoiceState::Playing);
}

TEST(AudioMixer, NullOrEmptyClipEndsAtOnce) {
  AudioMixer mixer;
  // Looping is asked for on purpose: a loop without frames has no end to reach, yet it must not
  // stay playing. Such a start still hands out an id of its own.
  auto a = mixer.Start(nullptr, 1, true);
  auto b = mixer.Start(AudioClip::FromSamples("empty", {}), 1, true);
  EXPECT_NE(a, b);
  EXPECT_EQ(mixer.State(a), AudioMixer::VoiceState::Ended);
  EXPECT_EQ(mixer.State(b), AudioMixer::VoiceState::Ended);
  EXPECT_EQ(mixer.Render(4), std::vector<float>(4 * kCh, 0.0f));
}

struct AudioFiles : testing::Test {
  // The process id keeps test runs that share a temporary directory apart. Tests within one
  // process reuse the path, so TearDown clears it for the next.
  fs::path dir = fs::path(testing::TempDir()) / ("zl_audio_" + std::to_string(::getpid()));
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }
};

TEST_F(AudioFiles, WavFilesAreBroughtToTheMixingRateAndFollowTheirSource) {
  // Half a second of a 441 Hz sine, on the right channel (when there is one) upside down.
  struct Case {
    int rate, channels;
    float tolerance;  // the interpolation's error, and 16-bit rounding
  } cases[] = {
      {22050, 1, 0.0003f},                       // the game's own sounds (straight lines between samples: 0.001)
      {11025, 1, 0.0005f}, {48000, 2, 0.0003f},  // down
      {44100, 2, 0.0001f},                       // as it is
      {32000, 2, 0.0003f},
  };
  for (const Case& c : cases) {
    const int source_frames = c.rate / 2;
    std::vector<float> source;
    for (int i = 0; i < source_frames; ++i) {
      const float v = 0.5f * std::sin(2 * 3.14159265f * 441 * i / c.rate);
      source.push_back(v);
      if (c.channels == 2) source.push_back(-v);
    }
    std::string path = (dir / "tone.wav").string();
    ASSERT_TRUE(SaveWav16(path, source, c.rate, c.channels));
    std::string error;
    AudioClipRef clip = AudioClip::LoadWav(path, &error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->name(), path);
    EXPECT_EQ(clip->frames(), int64_t{source_frames} * 44100 / c.rate) << c.rate;
    EXPECT_NEAR(clip->length(), 0.5f, 0.0001f) << c.rate;
    float peak = 0, worst = 0;
    // Away from the ends, where the interpolation has no neighbours on one side.
    for (int f = 8; f < clip->frames() - 8; ++f) {
      const float left = clip->Sample(f, 0);
      ASSERT_EQ(clip->Sample(f, 1), c.channels == 2 ? -left : left) << c.rate << " frame " << f;
      peak = std::max(peak, std::fabs(left));
      // Frame f of the clip lies at f / 44100 s of the tone.
      worst = std::max(worst, std::fabs(left - 0.5f * std::sin(2 * 3.14159265f * 441 * f / 44100.0f)));
    }
    EXPECT_LT(worst, c.tolerance) << c.rate;
    EXPECT_NEAR(peak, 0.5f, 0.001f) << c.rate;
    // The mixer plays it as it is held, mono on both of its channels.
    AudioMixer mixer;
    mixer.Start(clip, 1, false);
    std::vector<float> mix = mixer.Render(100);
    for (int f = 0; f < 100; ++f) {
      ASSERT_EQ(mix[f * kCh], clip->Sample(f, 0)) << c.rate << " frame " << f;
      ASSERT_EQ(mix[f * kCh + 1], clip->Sample(f, 1)) << c.rate << " frame " << f;
    }
  }
}

TEST_F(AudioFiles, ClipsKeptAtTheirFilesRatePlayThroughTheirSamplesFromAnyFrame) {
  // Random 16-bit samples, so that a wrong neighbour or a wrong place between two of them
  // shows; the second channel differs from the first.
  struct Case {
    int rate, channels, frames;
  } cases[] = {{22050, 1, 3001}, {11025, 2, 1500}, {48000, 2, 4001}, {32000, 1, 2000}, {44100, 2, 700}};
  uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>(seed >> 16) % 40001 - 20000;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " channels");
    std::vector<int> source;
    std::vector<float> saved;
    for (int i = 0; i < c.frames * c.channels; ++i) {
      source.push_back(next());
      saved.push_back(source.back() / 32767.0f);
    }
    std::string path = (dir / "noise.wav").string();
    ASSERT_TRUE(SaveWav16(path, saved, c.rate, c.channels));
    AudioClipRef clip = AudioClip::LoadWav(path);
    ASSERT_TRUE(clip);
    ASSERT_EQ(clip->frames(), int64_t{c.frames} * 44100 / c.rate);
    auto src = [&](int64_t i, int ch) {
      return static_cast<double>(source[std::clamp<int64_t>(i, 0, c.frames - 1) * c.channels + ch]);
    };
    for (int64_t j = 0; j < clip->frames(); ++j) {
      for (int ch = 0; ch < 2; ++ch) {
        const int from = std::min(ch, c.channels - 1);
        const double held = clip->Sample(j, ch) * 32768.0;
        // Mixing frame j lies at source frame j * rate / 44100: on a source frame the clip
        // gives that frame's sample, between frames the Catmull-Rom curve through the four
        // nearest, the first and last frames standing in beyond the ends.
        const int64_t i = j * c.rate / 44100;
        const double t = static_cast<double>(j * c.rate % 44100) / 44100;
        if (t == 0) {
          ASSERT_EQ(held, src(i, from)) << "frame " << j;
        }
        const double p0 = src(i - 1, from), p1 = src(i, from), p2 = src(i + 1, from), p3 = src(i + 2, from);
        const double curve =
            p1 + 0.5 * t * (p2 - p0 + t * (2 * p0 - 5 * p1 + 4 * p2 - p3 + t * (3 * (p1 - p2) + p3 - p0)));
        ASSERT_NEAR(held, std::clamp(curve, -32768.0, 32767.0), 1.0) << "frame " << j;
      }
    }
    // Played in blocks that start anywhere in it, and round again, the clip sounds as it
    // is held (a gain of a half changes no bit).
    AudioMixer mixer;
    mixer.Start(clip, 0.5f, true);
    const int64_t played = clip->frames() + 300;
    for (int64_t f = 0; f < played;) {
      const int block = static_cast<int>(std::min<int64_t>(37, played - f));
      std::vector<float> mix = mixer.Render(block);
      for (int k = 0; k < block; ++k, ++f) {
        const int64_t at = f % clip->frames();
        ASSERT_EQ(mix[k * kCh], clip->Sample(at, 0) * 0.5f) << "frame " << f;
        ASSERT_EQ(mix[k * kCh + 1], clip->Sample(at, 1) * 0.5f) << "frame " << f;
      }
    }
  }
}

TEST_F(AudioFiles, BadFilesGiveAMessageNamingThem) {
  std::string error;
  std::string missing = (dir / "missing.wav").string();
  EXPECT_EQ(AudioClip::LoadWav(missing, &error), nullptr);
  EXPECT_NE(error.find(missing), std::string::npos) << error;

  std::string damaged = (dir / "damaged.wav").string();
  using std::string_literals::operator""s;
  std::ofstream(damaged, std::ios::binary) << "RIFF\x10\0\0\0WAVEnot a real wave file"s;
  error.clear();
  EXPECT_EQ(AudioClip::LoadWav(damaged, &error), nullptr);
  EXPECT_NE(error.find(damaged), std::string::npos) << error;

  std::string unwritable = (dir / "no_such_dir" / "x.wav").string();
  error.clear();
  EXPECT_FALSE(SaveWav16(unwritable, {0.1f}, 22050, 1, &error));
  EXPECT_NE(error.find(unwritable), std::string::npos) << error;
}

TEST_F(AudioFiles, SavedSamplesAreClippedAndQuantised) {
  std::string path = (dir / "clip.wav").string();
  ASSERT_TRUE(SaveWav16(path, {2.0f, -2.0f, 0.5f, 0.0f}, 44100, 2));
  AudioClipRef clip = AudioClip::LoadWav(path);
  ASSERT_TRUE(clip);
  ASSERT_EQ(clip->frames(), 2);
  EXPECT_NEAR(clip->Sample(0, 0), 1.0f, 1e-4);
  EXPECT_NEAR(clip->Sample(0, 1), -1.0f, 1e-4);
  EXPECT_NEAR(clip->Sample(1, 0), 0.5f, 1e-4);
  EXPECT_EQ(clip->Sample(1, 1), 0.0f);
}

struct WavHeaderCase {
  const char* what;
  testing_support::WavHeader header;
  const char* reason;  // in the message of the refusal
};

TEST_F(AudioFiles, HeadersBeyondTheBoundsAreRefusedBeforeDecoding) {
  // In the last case 8-bit mono at 1000 Hz takes 1000 bytes a second, so 700000 bytes last 700 s.
  // In the second, 0xfffffff0 is the 4294967280 that the message must quote.
  const WavHeaderCase cases[] = {
      {"a 1 Hz rate, 352,800 times its data once converted", {1, 1, 16, 2048, 2048}, "1 Hz"},
      {"a data size of 4 GB in a small file", {1, 22050, 16, 0xfffffff0u, 64}, "declares 4294967280 bytes"},
      {"longer than a clip may last", {1, 1000, 8, 700000, 700000}, "lasts 700 s"},
  };
  for (const WavHeaderCase& c : cases) {
    std::string path = (dir / "hostile.wav").string();
    std::ofstream(path, std::ios::binary) << testing_support::WavBytes(c.header);
    std::string error;
    EXPECT_EQ(AudioClip::LoadWav(path, &error), nullptr) << c.what;
    EXPECT_NE(error.find(path), std::string::npos) << c.what << ": " << error;
    // The reason shows that this particular bound refused the file, not some other failure to read
    // it.
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
}

TEST_F(AudioFiles, FilesWithoutSamplesGiveEmptyClips) {
  // No data at all, or less than one frame of 16-bit samples: in mono, in stereo, and in
  // eight channels (mixed down to two) whose header gives a frame of two bytes, so that
  // the decoder passes on bytes that do not make one whole frame.
  struct Case {
    uint32_t channels, bytes, block_align;  // 0: the header's own
  };
  const Case cases[] = {{1, 0, 0}, {1, 1, 0}, {2, 3, 0}, {8, 9, 2}, {8, 15, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.channels) + " channels, " + std::to_string(c.bytes) + " bytes");
    std::string path = (dir / "empty.wav").string();
    std::string wav = testing_support::WavBytes({c.channels, 22050, 16, c.bytes, c.bytes});
    if (c.block_align) wav[32] = static_cast<char>(c.block_align), wav[33] = 0;
    std::ofstream(path, std::ios::binary) << wav;
    std::string error;
    AudioClipRef clip = AudioClip::LoadWav(path, &error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->frames(), 0);
  }
}

// Collects what the device renders until enough frames have passed.
struct TapRecorder {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<float> samples;
  void Add(const float* s, int frames) {
    std::lock_guard lock(mutex);
    samples.insert(samples.end(), s, s + frames * kCh);
    changed.notify_all();
  }
  // Waits (bounded, so that a broken device fails instead of hanging) for `frames` frames.
  bool WaitFor(size_t frames) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(20), [&] { return samples.size() >= frames * kCh; });
  }
};

TEST(AudioDevice, PlaysTheMixerThroughTheDevice) {
  AudioMixer mixer;
  // Declared after the mixer it plays, so it is destroyed first and does not outlive it.
  AudioDevice device(mixer);
  ASSERT_TRUE(device.IsOpen());
  EXPECT_FALSE(device.driver().empty());
  TapRecorder tap;
  // The tap is set before the voice starts, so that the ramp cannot slip past unrecorded.
  device.SetTap([&](const float* s, int frames) { tap.Add(s, frames); });
  auto id = mixer.Start(Ramp(500), 1, false);
  ASSERT_TRUE(tap.WaitFor(4096));
  // The recorder is declared after the device and so is destroyed before it, which is why the tap
  // is detached here. The samples are read without the lock from here on.
  device.SetTap(nullptr);
  // The ramp sounds somewhere in what the device played, and the voice has ended.
  float peak = 0;
  for (size_t i = 0; i < tap.samples.size(); i += kCh) peak = std::max(peak, tap.samples[i]);
  // The last of the 500 ramp frames holds 0.5, so this peak shows that the clip was played to its
  // end at full gain.
  EXPECT_FLOAT_EQ(peak, 0.5f);
  EXPECT_EQ(mixer.State(id), AudioMixer::VoiceState::Ended);
}

TEST(AudioDevice, APausedDeviceHoldsItsVoicesWhereTheyAre) {
  AudioMixer mixer;
  AudioDevice device(mixer);
  ASSERT_TRUE(device.IsOpen());
  TapRecorder tap;
  device.SetTap([&](const float* s, int frames) { tap.Add(s, frames); });
  device.SetPaused(true);
  auto id = mixer.Start(Ramp(500), 1, false);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));  // several blocks' time
  // Pausing the device leaves the voice's own state at Playing, unlike the mixer's SetPaused,
  // which reports Paused.
  EXPECT_EQ(mixer.State(id), AudioMixer::VoiceState::Playing);
  {
    std::lock_guard lock(tap.mutex);
    EXPECT_TRUE(tap.samples.empty());
  }
  device.SetPaused(false);
  ASSERT_TRUE(tap.WaitFor(4096));
  device.SetTap(nullptr);
  EXPECT_EQ(mixer.State(id), AudioMixer::VoiceState::Ended);
}

TEST(AudioDevice, FallsBackToTheDummyDriver) {
  const char* old = std::getenv("SDL_AUDIODRIVER");
  std::string saved = old ? old : "";
  setenv("SDL_AUDIODRIVER", "no_such_sound_card", 1);
  SDL_ResetHint(SDL_HINT_AUDIODRIVER);  // an earlier fallback in this process chose the dummy
  LogCapture log;
  {
    AudioMixer mixer;
    AudioDevice device(mixer);
    EXPECT_TRUE(device.IsOpen());
    EXPECT_EQ(device.driver(), "dummy");
  }
  if (old)
    setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
  else
    unsetenv("SDL_AUDIODRIVER");
  ASSERT_EQ(log.Texts(LogLevel::Info).size(), 1u);
  EXPECT_NE(log.Texts(LogLevel::Info)[0].find("dummy"), std::string::npos);
  EXPECT_TRUE(log.Texts(LogLevel::Error).empty());
}

// Last of the device tests: the device it leaves runs on to the end of the process.
TEST(AudioDevice, LeftToTheExitItRendersNothingMore) {
  auto mixer = std::make_unique<AudioMixer>();
  auto device = std::make_unique<AudioDevice>(*mixer);
  ASSERT_TRUE(device->IsOpen());
  TapRecorder tap;
  device->SetTap([&](const float* s, int frames) { tap.Add(s, frames); });
  auto id = mixer->Start(Ramp(100000), 1, false);
  ASSERT_TRUE(tap.WaitFor(1024));
  device->LeaveToExit();
  EXPECT_FALSE(device->IsOpen());
  const int64_t position = mixer->Position(id);
  size_t heard = 0;
  {
    std::lock_guard lock(tap.mutex);
    heard = tap.samples.size();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(150));  // several blocks' time
  EXPECT_EQ(mixer->Position(id), position);
  {
    std::lock_guard lock(tap.mutex);
    EXPECT_EQ(tap.samples.size(), heard);
  }
  // Neither is touched again by the device's thread, which runs on to the end of the process.
  device.reset();
  mixer.reset();
}

}  // namespace
