#include "sound/SoundSwitch.h"

#include <gtest/gtest.h>

#include "platform/summary.h"
#include "platform/ui_button.h"
#include "platform/ui_graphic.h"
#include "platform/ui_text.h"
#include "sound/GameSound.h"
#include "support/world.h"

using namespace zl;

namespace {

struct SoundSwitchTest : testing::Test {
  testing_support::World world;
  void SetUp() override { Summary::Reset(); }
  void Load() { world.LoadAssetScene("scenes/Main.json"); }
  // A switch button as the HUD has it: an image, a button and a label below.
  SoundSwitch* MakeSwitch(SoundSwitch::Target target) {
    Node* n = Node::Create(target == SoundSwitch::Target::Music ? "MusicSwitch" : "EffectsSwitch");
    n->AddComponent<Image>();
    n->AddComponent<Button>();
    Node::Create("Label", n)->AddComponent<Text>();
    auto* s = n->AddComponent<SoundSwitch>();
    s->target = target;
    return s;
  }
  static std::string Label(SoundSwitch* s) { return s->node()->Find("Label")->GetComponent<Text>()->text; }
  static float Alpha(SoundSwitch* s) { return s->GetComponent<Image>()->color.a; }
};

TEST_F(SoundSwitchTest, ClicksTurnTheSoundOverAndTheLabelFollows) {
  Load();
  SoundSwitch* music = MakeSwitch(SoundSwitch::Target::Music);
  SoundSwitch* effects = MakeSwitch(SoundSwitch::Target::Effects);
  world.Frames(2);
  EXPECT_EQ(Label(music), "BGM ON");
  EXPECT_EQ(Label(effects), "SE ON");
  EXPECT_EQ(Alpha(music), 1.0f);

  music->GetComponent<Button>()->Click();
  EXPECT_EQ(Label(music), "BGM OFF");
  EXPECT_LT(Alpha(music), 1.0f);
  EXPECT_FALSE(GameSound::MusicOn());
  EXPECT_EQ(world.store.GetInt(GameSound::kMusicKey), 0);
  EXPECT_TRUE(GameSound::EffectsOn());
  EXPECT_EQ(Summary::Section("sound")["effects"]["button_click"], 1);

  effects->GetComponent<Button>()->Click();
  EXPECT_EQ(Label(effects), "SE OFF");
  EXPECT_EQ(world.store.GetInt(GameSound::kEffectsKey), 0);
  EXPECT_EQ(Summary::Section("sound")["effects"]["button_click"], 1);  // no click while silenced

  music->GetComponent<Button>()->Click();
  EXPECT_EQ(Label(music), "BGM ON");
  EXPECT_EQ(Alpha(music), 1.0f);
  EXPECT_TRUE(GameSound::MusicOn());
}

TEST_F(SoundSwitchTest, ALabelShowsTheStoredStateAtStart) {
  world.store.SetInt(GameSound::kEffectsKey, 0);
  Load();
  SoundSwitch* effects = MakeSwitch(SoundSwitch::Target::Effects);
  world.Frames(1);
  EXPECT_EQ(Label(effects), "SE OFF");
}

}  // namespace
