/*
 * Checks a component that looks effects up by name in a table and plays them through one shared
 * source. The clips have a constant level, so a single rendered sample is the sum of what is
 * sounding and tells which effects play and how loud. Engine frames start the component and run
 * its steps, while mixer.Render plays the voices out. The last two cases use the plain base class,
 * before its start and from scene data.
 */
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/scene/loader.h"
#include "sound/SoundSEBase.h"
#include "support/scene_error.h"

using namespace zl;

namespace {

constexpr int kCh = AudioFormat::kChannels;

AudioClipRef Level(float level, int frames = 1000) {
  // All samples are equal, so a mix does not depend on how far a voice has played, just on whether
  // it still sounds.
  return AudioClip::FromSamples("level", std::vector<float>(frames * kCh, level));
}

// Counts the hooks, and its own stop, to show that the base calls them.
class CountingSE : public SoundSEBase {
 public:
  int inits = 0, steps = 0, stops = 0;
  const SeInfo* Find(const std::string& name) const { return FindSeInfo(name); }
  AudioSource* source() const { return seSource.get(); }

 protected:
  void Init() override { ++inits; }
  void Step() override { ++steps; }

 public:
  void StopSE() override {
    ++stops;
    // Without this call the count would rise but the effects would go on playing.
    SoundSEBase::StopSE();
  }
};

struct SoundSeTest : testing::Test {
  Engine engine;
  AudioMixer& mixer = AudioMixer::Main();
  CountingSE* se = nullptr;

  void SetUp() override {
    se = Node::Create("Sound")->AddComponent<CountingSE>();
    // The two coins differ in volume and level, so taking the wrong one shows in the sample. The
    // click has 10 frames, to end while others go on.
    se->se_list = {{"coin", 0.5f, Level(0.1f)},
                   {"cut", 1.0f, Level(0.2f)},
                   {"coin", 0.9f, Level(0.4f)},
                   {"click", 0.25f, Level(0.3f, 10)}};
    // This frame starts the component and also runs its first step, so both counts are 1
    // afterwards.
    engine.Frame(1.0f / 60);
    ASSERT_NE(se->source(), nullptr);
  }
  // Returns the first channel of one new frame. Each call moves the voices on, so it counts toward
  // a clip's length.
  float Next() { return mixer.Render(1)[0]; }
};

TEST_F(SoundSeTest, StartingCreatesTheSourceAndRunsTheHooks) {
  EXPECT_EQ(se->inits, 1);
  EXPECT_EQ(se->steps, 1);
  engine.Frame(1.0f / 60);
  engine.Frame(1.0f / 60);
  EXPECT_EQ(se->inits, 1);
  EXPECT_EQ(se->steps, 3);
  EXPECT_EQ(se->source()->node(), se->node());
  EXPECT_FALSE(se->source()->IsPlaying());
}

TEST_F(SoundSeTest, TheFirstEntryWithTheNamePlaysOnceAtItsVolume) {
  // The lookup returns the address of the entry inside se_list, not a copy, so changing the list
  // can leave the pointer dangling.
  EXPECT_EQ(se->Find("coin"), &se->se_list[0]);
  EXPECT_EQ(se->Find("click"), &se->se_list[3]);
  EXPECT_EQ(se->Find("gem"), nullptr);
  se->PlaySE("coin");
  EXPECT_EQ(se->source()->volume(), 0.5f);
  EXPECT_TRUE(se->source()->IsPlaying());
  // 0.05 belongs to the first coin; the second would give 0.9 * 0.4 = 0.36.
  EXPECT_FLOAT_EQ(Next(), 0.5f * 0.1f);
  mixer.Render(1000);  // once: it does not loop
  EXPECT_FALSE(se->source()->IsPlaying());
  EXPECT_EQ(Next(), 0.0f);
}

TEST_F(SoundSeTest, AMissingNameIsLoggedAndPlaysNothing) {
  LogCapture log;
  se->PlaySE("Coin");  // letter case matters
  EXPECT_FALSE(se->source()->IsPlaying());
  EXPECT_EQ(mixer.VoiceCount(), 0);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].level, LogLevel::Info);
  EXPECT_EQ(log.Lines()[0].text, "================ SE NOT FOUND [Coin]");

  se->se_list.clear();  // with an empty table every name is missing
  se->PlaySE("cut");
  EXPECT_TRUE(log.Contains("SE NOT FOUND [cut]"));
}

TEST_F(SoundSeTest, EffectsInTheSameFrameOverlap) {
  se->PlaySE("click");
  se->PlaySE("cut");
  // Both sound; the shared source has the second effect's volume.
  EXPECT_EQ(se->source()->volume(), 1.0f);
  EXPECT_EQ(mixer.VoiceCount(), 2);
  // The click's entry says 0.25, but the cut then set the shared volume to 1, so both count in
  // full: 0.5.
  EXPECT_FLOAT_EQ(Next(), 1.0f * (0.3f + 0.2f));
  mixer.Render(20);  // the click has ended, the cut goes on
  EXPECT_FLOAT_EQ(Next(), 0.2f);
  se->PlaySE("cut");  // a second cut overlaps the first instead of restarting it
  // A restart would leave one voice at 0.2; two overlapping cuts add up to 0.4.
  EXPECT_FLOAT_EQ(Next(), 0.4f);
}

TEST_F(SoundSeTest, TheSwitchSilencesEffects) {
  se->PlaySE("cut");
  se->PlaySE("coin");
  se->SetEnableSe(false);
  EXPECT_FALSE(se->enableSe);
  EXPECT_EQ(se->stops, 1);  // through the overridable stop
  EXPECT_FALSE(se->source()->IsPlaying());
  // Two voices were sounding, and the one stop must silence both.
  EXPECT_EQ(Next(), 0.0f);

  LogCapture log;
  se->PlaySE("cut");
  se->PlaySE("no such effect");  // nothing is reported while switched off
  EXPECT_FALSE(se->source()->IsPlaying());
  EXPECT_TRUE(log.Lines().empty());

  se->SetEnableSe(true);  // does not replay what was stopped
  EXPECT_EQ(se->stops, 1);
  EXPECT_FALSE(se->source()->IsPlaying());
  se->PlaySE("cut");
  EXPECT_TRUE(se->source()->IsPlaying());
}

TEST_F(SoundSeTest, StopOnlyActsWhileSomethingPlays) {
  se->StopSE();
  EXPECT_FALSE(se->source()->IsPlaying());
  se->PlaySE("cut");
  se->StopSE();
  EXPECT_FALSE(se->source()->IsPlaying());
  EXPECT_EQ(mixer.VoiceCount(), 0);
}

TEST(SoundSe, PlayingBeforeTheComponentStartsIsHarmless) {
  Engine engine;
  auto* se = Node::Create("Sound")->AddComponent<SoundSEBase>();
  se->se_list = {{"cut", 1.0f, Level(0.2f)}};
  // No frame has run, so the component has not started and has no source yet. All three calls must
  // cope with that.
  se->PlaySE("cut");
  se->StopSE();
  se->SetEnableSe(false);
  EXPECT_EQ(AudioMixer::Main().VoiceCount(), 0);
}

TEST(SoundSe, SceneDataFillsTheTable) {
  Engine engine;
  std::vector<Node*> roots = LoadSceneText(R"({"nodes": [{"name": "Sound", "components": [
      {"type": "SoundSEBase", "se_list": [
        {"name": "coin", "vol": 0.7, "clip": "sounds/coin.wav"},
        {"name": "cut", "vol": 0.4, "clip": "sounds/grass_cut.wav"}]}]}]})",
                                           "sound.json");
  auto* se = roots.at(0)->GetComponent<SoundSEBase>();
  ASSERT_NE(se, nullptr);
  ASSERT_EQ(se->se_list.size(), 2u);
  EXPECT_EQ(se->se_list[1].name, "cut");
  EXPECT_EQ(se->se_list[1].vol, 0.4f);
  ASSERT_TRUE(se->se_list[1].clip);
  EXPECT_NE(se->se_list[0].clip, se->se_list[1].clip);

  {
    // The table's key is vol, so volume is unknown. It must fail the load with file and key named,
    // not be passed over silently.
    std::string what = testing_support::SceneLoadError(R"({"nodes": [{"name": "Sound", "components": [
        {"type": "SoundSEBase", "se_list": [{"name": "coin", "volume": 0.7}]}]}]})",
                                                       "typo.json");
    EXPECT_NE(what.find("typo.json"), std::string::npos) << what;
    EXPECT_NE(what.find("volume"), std::string::npos) << what;
  }
}

}  // namespace
