/*
 * Drives an AudioSource through the main mixer and judges it by what comes out of the mix. The
 * clips are made up on the spot: a constant level tells which sounds are heard, a counting one
 * tells how far the clip has run. Playback moves on only as frames are rendered, so a test acts on
 * the source, renders a known number of frames and then looks at the next sample, the play
 * position or the number of voices. The last test reads a source from scene text instead,
 * including the error for a sound that does not exist.
 */
#include "platform/audio/source.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/core/engine.h"
#include "platform/scene/loader.h"
#include "support/scene_error.h"

using namespace zl;

namespace {

constexpr int kCh = AudioFormat::kChannels;

// A clip of `frames` frames at a constant level, so the mix tells which clips sound.
AudioClipRef Level(float level, int frames) {
  return AudioClip::FromSamples("level", std::vector<float>(frames * kCh, level));
}

// A clip whose sample value counts its frames, so the mix tells the play position.
AudioClipRef Counter(int frames) {
  std::vector<float> s;
  // Each frame is kCh equal samples. Frame 300 holds 0.003, and a clip of 1000 frames stays below
  // 0.01, far from full scale.
  for (int f = 0; f < frames; ++f) s.insert(s.end(), kCh, f / 100000.0f);
  return AudioClip::FromSamples("counter", s);
}

// The members are built in this order: the engine has to exist before the node is created in it,
// and it goes last.
struct AudioSourceTest : testing::Test {
  Engine engine;
  AudioMixer& mixer = AudioMixer::Main();
  Node* node = Node::Create("Speaker");
  AudioSource* source = node->AddComponent<AudioSource>();
  // The next frame of the mix, left channel.
  float Next() { return mixer.Render(1)[0]; }
};

TEST_F(AudioSourceTest, PlayStartsTheClipFromItsBeginning) {
  source->SetClip(Counter(1000));
  EXPECT_FALSE(source->IsPlaying());
  source->Play();
  EXPECT_TRUE(source->IsPlaying());
  mixer.Render(300);
  EXPECT_EQ(source->clipPosition(), 300);
  // Rendering 300 frames used up frames 0 to 299, so the next one is frame 300.
  EXPECT_FLOAT_EQ(Next(), 300 / 100000.0f);
  source->Play();  // restarts
  EXPECT_EQ(source->clipPosition(), 0);
  EXPECT_FLOAT_EQ(Next(), 0.0f);
  // Playing again reuses the clip's place in the mix; a second voice here would mean that the two
  // overlap.
  EXPECT_EQ(mixer.VoiceCount(), 1);
  mixer.Render(2000);
  EXPECT_FALSE(source->IsPlaying());  // the clip does not loop
}

TEST_F(AudioSourceTest, LoopingClipPlaysUntilStopped) {
  source->SetClip(Level(0.25f, 100));
  source->SetLoop(true);
  source->Play();
  mixer.Render(1000);
  EXPECT_TRUE(source->IsPlaying());
  EXPECT_FLOAT_EQ(Next(), 0.25f);
  source->SetLoop(false);  // the running clip follows the switch
  // The switch lets the current pass finish, which takes at most 100 frames, so 200 are enough.
  mixer.Render(200);
  EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioSourceTest, OneShotsOverlapEachOtherAndTheClip) {
  source->SetClip(Level(0.1f, 1000));
  source->Play();
  source->PlayOneShot(Level(0.2f, 100));
  mixer.Render(50);
  source->PlayOneShot(Level(0.3f, 100), 0.5f);
  // The one-shot's own scale makes 0.3 * 0.5 = 0.15, and the three voices add up to 0.45.
  EXPECT_FLOAT_EQ(Next(), 0.1f + 0.2f + 0.15f);
  // By then the first one-shot has had 50 + 1 + 60 = 111 frames of its 100, the second only 61.
  mixer.Render(60);  // the first one-shot has ended
  EXPECT_FLOAT_EQ(Next(), 0.1f + 0.15f);
  EXPECT_EQ(mixer.VoiceCount(), 2);

  // One-shots alone count as playing.
  AudioSource* other = Node::Create("Other")->AddComponent<AudioSource>();
  other->PlayOneShot(Level(0.1f, 10));
  EXPECT_TRUE(other->IsPlaying());
  mixer.Render(10);
  EXPECT_FALSE(other->IsPlaying());
}

TEST_F(AudioSourceTest, VolumeScalesEverythingAndStaysInRange) {
  source->SetClip(Level(0.5f, 1000));
  source->Play();
  source->PlayOneShot(Level(0.5f, 1000), 0.5f);
  source->SetVolume(0.5f);
  // The source's volume also reaches sounds already started: 0.5 * (0.5 + 0.25) = 0.375.
  EXPECT_FLOAT_EQ(Next(), 0.5f * (0.5f + 0.25f));
  const struct {
    float set, want;
  } cases[] = {{2.0f, 1.0f}, {-1.0f, 0.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f}, {0.3f, 0.3f}};
  for (const auto& c : cases) {
    source->SetVolume(c.set);
    EXPECT_EQ(source->volume(), c.want) << c.set;
  }
}

TEST_F(AudioSourceTest, PauseHoldsPositionsAndStopSilencesEverything) {
  source->SetClip(Counter(1000));
  source->Play();
  source->PlayOneShot(Level(0.5f, 1000));
  mixer.Render(100);
  source->Pause();
  EXPECT_FALSE(source->IsPlaying());
  EXPECT_EQ(Next(), 0.0f);
  mixer.Render(100);
  EXPECT_EQ(source->clipPosition(), 100);
  source->UnPause();
  EXPECT_TRUE(source->IsPlaying());
  // Both sounds go on from where they were held: the clip at frame 100, the one-shot at its level.
  EXPECT_FLOAT_EQ(Next(), 100 / 100000.0f + 0.5f);
  source->Stop();
  EXPECT_FALSE(source->IsPlaying());
  EXPECT_EQ(Next(), 0.0f);
  EXPECT_EQ(mixer.VoiceCount(), 0);
  source->Resume();  // nothing left to resume
  EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioSourceTest, HidingTheNodeHoldsTheSoundAndShowingItContinues) {
  source->SetClip(Counter(1000));
  source->Play();
  mixer.Render(100);
  node->SetActive(false);
  mixer.Render(100);
  EXPECT_FALSE(source->IsPlaying());
  node->SetActive(true);
  EXPECT_TRUE(source->IsPlaying());
  EXPECT_EQ(source->clipPosition(), 100);
}

TEST_F(AudioSourceTest, PausedSoundsStayPausedAcrossHiding) {
  source->SetClip(Counter(1000));
  source->Play();
  source->Pause();
  node->SetActive(false);
  node->SetActive(true);
  // Showing the node lifts only the hold that hiding it made; the pause asked for before stays in
  // force.
  EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioSourceTest, DestroyingTheNodeStopsItsSounds) {
  source->SetClip(Level(0.5f, 1000));
  source->Play();
  source->PlayOneShot(Level(0.5f, 1000));
  EXPECT_EQ(mixer.VoiceCount(), 2);
  DestroyImmediate(node);
  EXPECT_EQ(mixer.VoiceCount(), 0);
  EXPECT_EQ(Next(), 0.0f);
}

TEST(AudioSourceData, ClipsComeFromPackagedSounds) {
  Engine engine;
  std::vector<Node*> roots = LoadSceneText(R"({"nodes": [{"name": "Speaker", "components": [
      {"type": "AudioSource", "clip": "sounds/coin.wav", "loop": true, "volume": 0.5}]}]})",
                                           "speaker.json");
  auto* source = roots.at(0)->GetComponent<AudioSource>();
  ASSERT_NE(source, nullptr);
  ASSERT_TRUE(source->clip());
  EXPECT_GT(source->clip()->length(), 0.1f);
  EXPECT_TRUE(source->loop());
  EXPECT_EQ(source->volume(), 0.5f);
  // The same asset is loaded once and shared.
  EXPECT_EQ(AudioClip::Load("sounds/coin.wav"), source->clip());

  {
    std::string what = testing_support::SceneLoadError(R"({"nodes": [{"name": "Speaker", "components": [
        {"type": "AudioSource", "clip": "sounds/no_such_sound.wav"}]}]})",
                                                       "broken.json");
    // The message has to lead an author to the scene file, the sound and the field at fault.
    EXPECT_NE(what.find("broken.json"), std::string::npos) << what;
    EXPECT_NE(what.find("sounds/no_such_sound.wav"), std::string::npos) << what;
    EXPECT_NE(what.find("clip"), std::string::npos) << what;
  }
}

}  // namespace
