/*
 * Steps a music component through its states frame by frame and checks volume, timers and playback
 * position. Engine frames move the timers while mixer.Render moves the clip, so a test can advance
 * one without the other. A play goes through Delay and FadeIn to Play, a stop through FadeOut to
 * Stop. Fixture cases begin after one frame, when the source exists; the plain TEST cases set up a
 * component of their own.
 */
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/scene/loader.h"
#include "sound/SoundBGMBase.h"

using namespace zl;

namespace {

// The frame counts below rest on this step: 0.5 s is 4 frames and 5 s is 40.
constexpr float kDt = 0.125f;  // exact in binary, so timers run out on known frames
constexpr float kMax = 0.8f;

// The music clip counts its frames, so the mix shows where playback stands.
AudioClipRef CounterClip() {
  // Every channel of frame f holds f / 1000000, so frame 2 reads 0.000002 and the highest value
  // stays just under 0.1.
  std::vector<float> s;
  for (int f = 0; f < 100000; ++f) s.insert(s.end(), AudioFormat::kChannels, f / 1000000.0f);
  return AudioClip::FromSamples("music", s);
}

struct SoundBgmTest : testing::Test {
  Engine engine;
  AudioMixer& mixer = AudioMixer::Main();
  SoundBGMBase* bgm = nullptr;

  void SetUp() override {
    bgm = Node::Create("Music")->AddComponent<SoundBGMBase>();
    // Clip and volume are set before the first frame, because the source made in that frame is
    // expected to hold this clip already.
    bgm->bgm = CounterClip();
    bgm->max_bgm_vol = kMax;
    engine.Frame(kDt);  // the component starts and creates its source
    // A fatal failure in SetUp skips the test body, so source() is not called on an empty
    // bgmSource.
    ASSERT_TRUE(bgm->bgmSource);
  }
  AudioSource& source() { return *bgm->bgmSource; }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Frame(kDt);
  }
  // From a fresh start to full volume: 0.5 s delay and the 5 s first fade-in.
  void PlayToFullVolume() {
    bgm->PlayBgm();
    Frames(4 + 40);
    ASSERT_EQ(bgm->bgm_state, BgmState::Play);
  }
};

TEST_F(SoundBgmTest, StartingCreatesALoopingSourceThatIsSilent) {
  EXPECT_EQ(source().clip(), bgm->bgm);
  EXPECT_TRUE(source().loop());
  EXPECT_FALSE(source().IsPlaying());
  EXPECT_EQ(bgm->bgm_state, BgmState::Stop);
  EXPECT_FALSE(bgm->isPlayingBGM);
  EXPECT_EQ(source().node(), bgm->node());
}

TEST_F(SoundBgmTest, FirstPlayWaitsThenFadesInFromTheBeginningOverFiveSeconds) {
  bgm->PlayBgm();
  EXPECT_EQ(bgm->bgm_state, BgmState::Delay);
  // One timer serves both phases: it holds the delay here and is loaded with the fade length
  // afterwards.
  EXPECT_EQ(bgm->bgm_vol_timer, 0.5f);
  Frames(3);
  EXPECT_EQ(bgm->bgm_state, BgmState::Delay);
  EXPECT_FALSE(source().IsPlaying());
  Frames(1);  // 0.5 s have passed
  EXPECT_EQ(bgm->bgm_state, BgmState::FadeIn);
  EXPECT_TRUE(bgm->isPlayingBGM);
  EXPECT_EQ(bgm->fade_in_duration, 5.0f);
  EXPECT_EQ(bgm->bgm_vol_timer, 5.0f);
  EXPECT_TRUE(source().IsPlaying());
  EXPECT_EQ(source().volume(), 0.0f);
  EXPECT_EQ(source().clipPosition(), 0);
  // The volume rises linearly and is exactly full on the frame that enters Play.
  for (int frame = 1; frame <= 40; ++frame) {
    engine.Frame(kDt);
    SCOPED_TRACE(frame);
    // At frame 10, 1.25 s of 5 have passed, so the volume is 0.8 * 0.25 = 0.2.
    EXPECT_NEAR(source().volume(), kMax * frame * kDt / 5.0f, 1e-5);
    EXPECT_EQ(bgm->bgm_state, frame < 40 ? BgmState::FadeIn : BgmState::Play);
  }
  EXPECT_EQ(source().volume(), kMax);
  EXPECT_EQ(bgm->bgm_vol_timer, 0.0f);
  Frames(10);  // Play has no step
  EXPECT_EQ(source().volume(), kMax);
  // What the mixer plays is the clip from its start at the source's volume.
  std::vector<float> mix = mixer.Render(3);
  // Nothing was rendered before, so the third frame of this mix is clip frame 2, scaled by 0.8.
  EXPECT_FLOAT_EQ(mix[2 * AudioFormat::kChannels], kMax * 2 / 1000000.0f);
}

TEST_F(SoundBgmTest, PlayDuringPlayPausesAtOnceAndResumesWithoutRewinding) {
  PlayToFullVolume();
  mixer.Render(5000);
  bgm->PlayBgm();
  EXPECT_EQ(bgm->bgm_state, BgmState::Delay);
  EXPECT_FALSE(source().IsPlaying());
  EXPECT_EQ(source().volume(), kMax);  // pausing leaves the volume
  // Rendering while paused must not move the clip, so the position is still 5000 on resuming.
  mixer.Render(5000);
  Frames(4);
  EXPECT_EQ(bgm->bgm_state, BgmState::FadeIn);
  EXPECT_TRUE(source().IsPlaying());
  EXPECT_EQ(source().clipPosition(), 5000);
  EXPECT_EQ(bgm->fade_in_duration, 1.0f);
  EXPECT_EQ(source().volume(), 0.0f);
  Frames(4);
  EXPECT_NEAR(source().volume(), kMax * 0.5f, 1e-6);
  Frames(4);
  EXPECT_EQ(bgm->bgm_state, BgmState::Play);
  EXPECT_EQ(source().volume(), kMax);
}

TEST_F(SoundBgmTest, StopFadesOutLinearlyThenPausesAndTheNextPlayResumes) {
  PlayToFullVolume();
  mixer.Render(3000);
  bgm->StopBgm(2);
  EXPECT_EQ(bgm->bgm_state, BgmState::FadeOut);
  EXPECT_EQ(bgm->fade_out_duration, 2.0f);
  for (int frame = 1; frame <= 16; ++frame) {
    engine.Frame(kDt);
    SCOPED_TRACE(frame);
    // After frame 4, 1.5 s of 2 remain, so the volume is 0.8 * 0.75 = 0.6.
    EXPECT_NEAR(source().volume(), kMax * (2.0f - frame * kDt) / 2.0f, 1e-6);
    EXPECT_EQ(bgm->bgm_state, frame < 16 ? BgmState::FadeOut : BgmState::Stop);
    EXPECT_EQ(source().IsPlaying(), frame < 16);
  }
  EXPECT_EQ(source().volume(), 0.0f);
  mixer.Render(3000);
  bgm->PlayBgm();
  Frames(4);
  EXPECT_EQ(source().clipPosition(), 3000);
  EXPECT_EQ(bgm->fade_in_duration, 1.0f);
}

TEST_F(SoundBgmTest, StopWithNoLengthPausesOnTheNextFrameAndKeepsTheVolume) {
  PlayToFullVolume();
  // A zero length has no falling line to follow, so the volume is left alone. The pause comes with
  // the next frame, not with the call.
  bgm->StopBgm(0);
  EXPECT_TRUE(source().IsPlaying());
  Frames(1);
  EXPECT_EQ(bgm->bgm_state, BgmState::Stop);
  EXPECT_FALSE(source().IsPlaying());
  EXPECT_EQ(source().volume(), kMax);
}

TEST_F(SoundBgmTest, TheMusicSwitch) {
  PlayToFullVolume();
  bgm->SetEnableBgm(false);
  EXPECT_FALSE(bgm->enableBGM);
  EXPECT_EQ(bgm->bgm_state, BgmState::FadeOut);
  EXPECT_EQ(bgm->fade_out_duration, 0.2f);
  Frames(1);
  // One frame leaves 0.075 s of 0.2, which gives 0.8 * 0.375 = 0.3. The second frame overshoots
  // the end and must still land in Stop.
  EXPECT_NEAR(source().volume(), kMax * (0.2f - kDt) / 0.2f, 1e-6);
  Frames(1);
  EXPECT_EQ(bgm->bgm_state, BgmState::Stop);
  EXPECT_FALSE(source().IsPlaying());

  bgm->PlayBgm();  // ignored while switched off
  EXPECT_EQ(bgm->bgm_state, BgmState::Stop);
  Frames(8);
  EXPECT_FALSE(source().IsPlaying());

  bgm->SetEnableBgm(true);  // does not start the music by itself
  EXPECT_EQ(bgm->bgm_state, BgmState::Stop);
  Frames(8);
  EXPECT_FALSE(source().IsPlaying());
  bgm->PlayBgm();
  Frames(4);
  EXPECT_TRUE(source().IsPlaying());
}

TEST_F(SoundBgmTest, StopDuringAQuietFadeInWaitsForTheFallingLine) {
  bgm->PlayBgm();
  Frames(4 + 20);  // half way up: 0.4
  ASSERT_NEAR(source().volume(), 0.4f, 1e-6);
  bgm->StopBgm(2);
  // The line starts at full volume and falls 0.05 a frame; it reaches 0.4 on frame 8.
  for (int frame = 1; frame <= 16; ++frame) {
    engine.Frame(kDt);
    SCOPED_TRACE(frame);
    float line = kMax * (2.0f - frame * kDt) / 2.0f;
    // The fade-out caps the volume instead of setting it: on frame 7 the line is at 0.45, so 0.4
    // stays, and from frame 8 the line decides.
    EXPECT_NEAR(source().volume(), frame < 8 ? 0.4f : line, 1e-6);
  }
  EXPECT_EQ(bgm->bgm_state, BgmState::Stop);
}

TEST_F(SoundBgmTest, StopWhenStoppedPausesAgainAndSilences) {
  // A stop is not skipped when nothing plays: it runs its 2 frames of fade-out and must leave the
  // idle source paused at volume 0.
  bgm->StopBgm(0.25f);
  EXPECT_EQ(bgm->bgm_state, BgmState::FadeOut);
  Frames(2);
  EXPECT_EQ(bgm->bgm_state, BgmState::Stop);
  EXPECT_FALSE(source().IsPlaying());
  EXPECT_EQ(source().volume(), 0.0f);
  EXPECT_FALSE(bgm->isPlayingBGM);
}

TEST_F(SoundBgmTest, TimersRunOnScaledGameTime) {
  engine.SetTimeScale(2);
  bgm->PlayBgm();
  Frames(2);  // 0.25 s of real time are 0.5 s of game time
  EXPECT_EQ(bgm->bgm_state, BgmState::FadeIn);
  engine.SetTimeScale(0);
  Frames(10);  // a stopped clock holds the fade
  EXPECT_EQ(bgm->bgm_vol_timer, 5.0f);
  EXPECT_EQ(source().volume(), 0.0f);
}

TEST(SoundBgm, PlayBeforeTheComponentStartsBeginsOnceItHasASource) {
  Engine engine;
  auto* bgm = Node::Create("Music")->AddComponent<SoundBGMBase>();
  bgm->bgm = CounterClip();
  bgm->max_bgm_vol = 1;
  bgm->PlayBgm();
  // These 4 frames are exactly the default delay of 0.5 s, so the frame that starts the component
  // must count toward it too.
  for (int i = 0; i < 4; ++i) engine.Frame(kDt);
  ASSERT_TRUE(bgm->bgmSource);
  EXPECT_EQ(bgm->bgm_state, BgmState::FadeIn);
  EXPECT_TRUE(bgm->bgmSource->IsPlaying());
}

TEST(SoundBgm, AFadeInOfNoLengthGoesStraightToFullVolume) {
  Engine engine;
  auto* bgm = Node::Create("Music")->AddComponent<SoundBGMBase>();
  bgm->bgm = CounterClip();
  bgm->max_bgm_vol = 0.6f;
  bgm->BGM_DELAY_TIME = 0;
  // With both times 0 there is no length to divide by, yet two frames must end in Play at exactly
  // the maximum.
  bgm->BGM_FADE_IN_TIME = 0;
  engine.Frame(kDt);
  bgm->PlayBgm();
  engine.Frame(kDt);
  engine.Frame(kDt);
  EXPECT_EQ(bgm->bgm_state, BgmState::Play);
  EXPECT_EQ(bgm->bgmSource->volume(), 0.6f);
}

TEST(SoundBgm, SceneDataSetsTheClipAndTimes) {
  Engine engine;
  std::vector<Node*> roots = LoadSceneText(R"({"nodes": [{"name": "Music", "components": [
      {"type": "SoundBGMBase", "bgm": "sounds/bgm_loop.ogg", "max_bgm_vol": 0.6,
       "BGM_FADE_IN_TIME": 3}]}]})",
                                           "music.json");
  auto* bgm = roots.at(0)->GetComponent<SoundBGMBase>();
  ASSERT_NE(bgm, nullptr);
  ASSERT_TRUE(bgm->bgm);
  EXPECT_GT(bgm->bgm->length(), 8.0f);
  EXPECT_EQ(bgm->max_bgm_vol, 0.6f);
  EXPECT_EQ(bgm->BGM_FADE_IN_TIME, 3.0f);
  // A key left out of the scene data keeps the component's default.
  EXPECT_EQ(bgm->BGM_DELAY_TIME, 0.5f);
}

}  // namespace
