/*
 * Clicks the two sound switches of the main scene and checks that label, colour, sound state and
 * stored value change together. Loading is a separate step from SetUp, so that a test can write to
 * the store first and see the switches start from it. Clicks go through the real button, and the
 * helpers read the result back from the switch's node.
 */
#include <gtest/gtest.h>

#include "platform/io/summary.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "platform/ui/text.h"
#include "sound/GameSound.h"
#include "sound/SoundSwitch.h"
#include "support/world.h"

using namespace zl;

namespace {

// The two switches of the main scene, on the "Sound" node's own canvas.
struct SoundSwitchTest : testing::Test {
  testing_support::World world;
  // The summary is reached through static calls, so clicks recorded by an earlier test would
  // otherwise add to the count here.
  void SetUp() override { Summary::Reset(); }
  void Load() {
    world.LoadAssetScene("scenes/Main.json");
    world.Frames(2);
  }
  Node* Switch(const char* name) const {
    Node* n = world.Root("Sound")->Find(std::string("SoundSwitches/Size/") + name);
    EXPECT_NE(n, nullptr) << name;
    return n;
  }
  std::string Label(const char* name) const { return Switch(name)->Find("Label")->GetComponent<Text>()->text; }
  Color Look(const char* name) const { return Switch(name)->GetComponent<Image>()->color; }
  const SoundSwitch& Of(const char* name) const { return *Switch(name)->GetComponent<SoundSwitch>(); }
  void Click(const char* name) { Switch(name)->GetComponent<Button>()->Click(); }
  int Clicks() { return Summary::Section("sound")["effects"].value("button_click", 0); }
};

TEST_F(SoundSwitchTest, ClicksTurnTheSoundOverAndTheLabelFollows) {
  Load();
  EXPECT_EQ(Label("MusicSwitch"), "BGM ON");
  EXPECT_EQ(Label("EffectsSwitch"), "SE ON");
  EXPECT_EQ(Look("MusicSwitch"), Of("MusicSwitch").onColor);
  // Off is a colour of its own, opaque like on, so that the label stays readable.
  EXPECT_NE(Of("MusicSwitch").offColor, Of("MusicSwitch").onColor);
  EXPECT_EQ(Of("MusicSwitch").offColor.a, 1.0f);

  Click("MusicSwitch");
  EXPECT_EQ(Label("MusicSwitch"), "BGM OFF");
  EXPECT_EQ(Look("MusicSwitch"), Of("MusicSwitch").offColor);
  EXPECT_FALSE(GameSound::MusicOn());
  EXPECT_EQ(world.store.GetInt(GameSound::kMusicKey), 0);
  EXPECT_TRUE(GameSound::EffectsOn());
  EXPECT_EQ(Clicks(), 1);

  Click("EffectsSwitch");
  EXPECT_EQ(Label("EffectsSwitch"), "SE OFF");
  EXPECT_EQ(world.store.GetInt(GameSound::kEffectsKey), 0);
  // The click that turns effects off is itself silent, so the count stays at the 1 from the music
  // switch.
  EXPECT_EQ(Clicks(), 1);  // no click while effects are off

  Click("MusicSwitch");
  EXPECT_EQ(Label("MusicSwitch"), "BGM ON");
  EXPECT_EQ(Look("MusicSwitch"), Of("MusicSwitch").onColor);
  EXPECT_TRUE(GameSound::MusicOn());
}

TEST_F(SoundSwitchTest, LabelsShowTheStoredStateAtStart) {
  // This has to come before Load, since the label is expected to show it from the start. The music
  // key is not set, and music comes up as on.
  world.store.SetInt(GameSound::kEffectsKey, 0);
  Load();
  EXPECT_EQ(Label("EffectsSwitch"), "SE OFF");
  EXPECT_EQ(Label("MusicSwitch"), "BGM ON");
}

}  // namespace
