/*
 * Checks the game's sound in the real main scene: the music's fades, the counting of effects, the
 * table of effect names and the saved on and off switches. The tests drive the static sound
 * functions and run the engine forward, then read what happened from the summary, where music
 * states are listed in order and effects are counted by name. The summary outlives a world, so it
 * is reset whenever a new one is started for a test. The last test runs without the scene, to show
 * that the calls also work with no sound node.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "hole/FallObject.h"
#include "platform/core/log.h"
#include "platform/io/summary.h"
#include "platform/scene/loader.h"
#include "sound/GameSound.h"
#include "support/world.h"

using namespace zl;
using testing_support::World;

namespace {

using Strings = std::vector<std::string>;

Strings MusicStates() {
  Strings out;
  for (const auto& s : Summary::Section("sound")["music"]) out.push_back(s.get<std::string>());
  return out;
}
int EffectCount(const std::string& name) {
  const nlohmann::json& effects = Summary::Section("sound")["effects"];
  // Looking up a missing key in a const JSON object is undefined, so the name is checked first; an
  // effect that never played counts as 0.
  return effects.contains(name) ? effects[name].get<int>() : 0;
}

struct GameSoundTest : testing::Test {
  std::unique_ptr<World> world;
  void SetUp() override { Start(); }
  void Start() {
    Summary::Reset();
    // Assigning the new world directly would construct it while the old one is still alive,
    // because the old one is destroyed only after the new one is ready.
    world.reset();  // one engine at a time
    world = std::make_unique<World>();
    world->LoadAssetScene("scenes/Main.json");
    world->Frames(1);
  }
  void Seconds(double s) { world->engine.RunFor(s); }
};

TEST_F(GameSoundTest, TheMainSceneStartsTheMusicWithItsFade) {
  GameBGM* bgm = GameSound::Music();
  ASSERT_NE(bgm, nullptr);
  ASSERT_NE(GameSound::Effects(), nullptr);
  ASSERT_TRUE(bgm->bgm);
  EXPECT_EQ(MusicStates(), Strings({"Delay"}));
  Seconds(0.6);
  EXPECT_EQ(MusicStates(), Strings({"Delay", "FadeIn"}));
  EXPECT_TRUE(bgm->bgmSource->IsPlaying());
  Seconds(5);
  EXPECT_EQ(MusicStates(), Strings({"Delay", "FadeIn", "Play"}));
  // Exact equality is meant: the fade must end on the set volume, not just near it.
  EXPECT_EQ(bgm->bgmSource->volume(), bgm->max_bgm_vol);
}

TEST_F(GameSoundTest, TimeUpFadesTheMusicAndThePartChangeBringsItBack) {
  // Lets the opening fade finish, so that the fade-out starts from the Play state.
  Seconds(6);
  GameSound::TimeUp();
  EXPECT_EQ(EffectCount("time_up"), 1);
  Seconds(1);
  EXPECT_EQ(MusicStates(), Strings({"Delay", "FadeIn", "Play", "FadeOut", "Stop"}));
  EXPECT_FALSE(GameSound::Music()->bgmSource->IsPlaying());
  GameSound::PartChange();
  EXPECT_EQ(EffectCount("part_change"), 1);
  Seconds(2);
  // The states are appended to the same list, so a part change shows up as a second Delay, FadeIn
  // and Play after the Stop.
  EXPECT_EQ(MusicStates(), Strings({"Delay", "FadeIn", "Play", "FadeOut", "Stop", "Delay", "FadeIn", "Play"}));
}

TEST_F(GameSoundTest, EffectsAreCountedByNameAndBurstsSoundOnce) {
  AudioMixer& mixer = AudioMixer::Main();
  // The music may already hold a voice, so the effects are measured against this count.
  int voices = mixer.VoiceCount();
  for (int i = 0; i < 5; ++i) GameSound::PlaySE(SoundName::kGrassCut);
  GameSound::PlaySE(SoundName::kCoin);
  EXPECT_EQ(EffectCount("grass_cut"), 1);
  EXPECT_EQ(EffectCount("coin"), 1);
  // The five cuts share one voice and the coin takes another, since the limit on repeats applies
  // to each name separately.
  EXPECT_EQ(mixer.VoiceCount(), voices + 2);
  // Long enough for the repeat interval to pass, so the same effect sounds and counts again.
  Seconds(0.1);
  GameSound::PlaySE(SoundName::kGrassCut);
  EXPECT_EQ(EffectCount("grass_cut"), 2);

  LogCapture log;
  GameSound::PlaySE("no_such_effect");
  EXPECT_TRUE(log.Contains("SE NOT FOUND [no_such_effect]"));
  EXPECT_EQ(EffectCount("no_such_effect"), 0);
}

// The effects the code names, and those the falling objects name in their data.
TEST_F(GameSoundTest, EveryEffectTheGameNamesIsInTheTable) {
  std::vector<std::string> names = {SoundName::kGrassCut,        SoundName::kCoin,   SoundName::kPurchase,
                                    SoundName::kPurchaseRefused, SoundName::kTimeUp, SoundName::kPartChange,
                                    SoundName::kButtonClick};
  for (const char* object : {"Battery_1W", "Battery_5W", "Battery_10W", "CarBattery", "SolorPanel"}) {
    // The template is read without creating an instance, as only the effect name in its data is
    // needed.
    const Node* root = TemplateLibrary::Of(world->engine).Get(object).root();
    const FallObject* fall = root ? root->GetComponent<FallObject>() : nullptr;
    ASSERT_NE(fall, nullptr) << object;
    // Several objects share a sound. Adding each name once makes the total exact: seven from the
    // code and three from the objects.
    if (std::find(names.begin(), names.end(), fall->sound) == names.end()) names.push_back(fall->sound);
  }
  EXPECT_EQ(names.size(), 10u);  // the three sizes of fall among them
  LogCapture log;
  for (const std::string& name : names) {
    GameSound::PlaySE(name);
    EXPECT_EQ(EffectCount(name), 1) << name;
  }
  // A name missing from the table would log a line; the log must stay empty, so any other message
  // fails the test too.
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(GameSoundTest, SwitchesAreKeptBetweenLaunches) {
  EXPECT_TRUE(GameSound::MusicOn());
  EXPECT_TRUE(GameSound::EffectsOn());
  Seconds(6);
  GameSound::SetMusicOn(false);
  GameSound::SetEffectsOn(false);
  // The default of -1 tells a stored 0 from a switch that was never written.
  EXPECT_EQ(world->store.GetInt(GameSound::kMusicKey, -1), 0);
  EXPECT_EQ(world->store.GetInt(GameSound::kEffectsKey, -1), 0);
  Seconds(0.5);
  EXPECT_FALSE(GameSound::Music()->bgmSource->IsPlaying());
  GameSound::PlaySE(SoundName::kCoin);
  EXPECT_EQ(EffectCount("coin"), 0);

  // The next launch starts with both switched off.
  int32_t music = world->store.GetInt(GameSound::kMusicKey), effects = world->store.GetInt(GameSound::kEffectsKey);
  Summary::Reset();
  world.reset();
  // The switches must be in the store before the scene loads, so the steps of Start() are repeated
  // here with the store filled in between. The values were copied out first because the old store
  // goes away with its world.
  world = std::make_unique<World>();
  world->store.SetInt(GameSound::kMusicKey, music);
  world->store.SetInt(GameSound::kEffectsKey, effects);
  world->LoadAssetScene("scenes/Main.json");
  Seconds(1);
  EXPECT_FALSE(GameSound::MusicOn());
  EXPECT_FALSE(GameSound::EffectsOn());
  EXPECT_FALSE(GameSound::Music()->bgmSource->IsPlaying());
  // With music off not even the Delay state is entered, so the list stays empty.
  EXPECT_TRUE(MusicStates().empty());

  // Switching music on brings it back with its fade.
  GameSound::SetMusicOn(true);
  Seconds(0.6);
  EXPECT_TRUE(GameSound::Music()->bgmSource->IsPlaying());
  EXPECT_EQ(world->store.GetInt(GameSound::kMusicKey), 1);
}

TEST(GameSound, WithoutASoundNodeEverythingIsHarmless) {
  // No scene is loaded, so there is no node for music or effects.
  World world;
  ASSERT_EQ(GameSound::Music(), nullptr);
  GameSound::PlaySE(SoundName::kCoin);
  GameSound::TimeUp();
  GameSound::PartChange();
  GameSound::SetMusicOn(false);
  EXPECT_FALSE(GameSound::MusicOn());  // read from the store
  // Nothing was stored for effects, and a missing value means on.
  EXPECT_TRUE(GameSound::EffectsOn());
}

}  // namespace
