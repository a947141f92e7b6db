// Sound through whole play cycles: the built-in player plays headless, and the run's summary
// tells which effects sounded and how the music went.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/io/store.h"
#include "sound/GameSound.h"
#include "support/run_program.h"
#include "support/world.h"

namespace {

using Strings = std::vector<std::string>;

nlohmann::json PlayAndSummarise(const testing_support::TempDir& dir, double seconds) {
  auto summary = dir.path / "summary.json";
  auto r = testing_support::RunZestlow("--headless --autoplay --quiet --seconds " + std::to_string(seconds) +
                                       " --data-dir " + dir.path.string() + " --summary " + summary.string());
  EXPECT_EQ(r.exit_code, 0) << r.out;
  std::ifstream in(summary);
  return nlohmann::json::parse(in, nullptr, false);
}

int Count(const nlohmann::json& effects, const char* name) { return effects.value(name, 0); }

TEST(GameSoundPlay, EffectsAndMusicFollowThePlayCycle) {
  testing_support::TempDir dir;
  nlohmann::json s = PlayAndSummarise(dir, 90);
  ASSERT_TRUE(s.contains("sound")) << s.dump();
  const nlohmann::json& effects = s["sound"]["effects"];
  ASSERT_TRUE(s.contains("parts"));
  int parts = static_cast<int>(s["parts"].size());
  ASSERT_GE(parts, 2) << "the run should reach the Sweep part and end it";

  // Every part ends with time-up; play then moves to the other part.
  int time_ups = Count(effects, SoundName::kTimeUp);
  int changes = Count(effects, SoundName::kPartChange);
  EXPECT_EQ(time_ups, parts);
  EXPECT_GE(changes, time_ups - 1);
  EXPECT_LE(changes, time_ups);

  // Objects fell into the hole, tufts were cut and every fifth tuft showed a coin.
  int falls = Count(effects, "fall_small") + Count(effects, "fall_medium") + Count(effects, "fall_large");
  EXPECT_GT(falls, 0);
  int tufts = 0;
  for (const auto& p : s["parts"]) tufts += p.value("tufts", 0);
  ASSERT_GT(tufts, 0);
  EXPECT_GT(Count(effects, SoundName::kGrassCut), 0);
  EXPECT_LE(Count(effects, SoundName::kGrassCut), tufts);
  EXPECT_NEAR(Count(effects, SoundName::kCoin), tufts / 5, 1);
  int purchases = s.contains("purchases") ? static_cast<int>(s["purchases"].size()) : 0;
  EXPECT_EQ(Count(effects, SoundName::kPurchase), purchases);

  // The music fades in at the start, fades out at each time-up and comes back at each change.
  Strings want = {"Delay", "FadeIn", "Play"};
  for (int i = 0; i < time_ups; ++i) {
    want.insert(want.end(), {"FadeOut", "Stop"});
    if (i < changes) want.insert(want.end(), {"Delay", "FadeIn", "Play"});
  }
  EXPECT_EQ(s["sound"]["music"].get<Strings>(), want);
}

TEST(GameSoundPlay, SwitchedOffSoundStaysSilentOnTheNextLaunch) {
  testing_support::TempDir dir;
  {
    zl::Store store(dir.path);
    store.SetInt(GameSound::kMusicKey, 0);
    store.SetInt(GameSound::kEffectsKey, 0);
  }
  nlohmann::json s = PlayAndSummarise(dir, 30);
  ASSERT_TRUE(s.contains("sound")) << s.dump();
  EXPECT_TRUE(s["sound"]["effects"].empty());
  EXPECT_TRUE(s["sound"]["music"].empty());
  ASSERT_TRUE(s.contains("parts"));
  EXPECT_GE(s["parts"].size(), 1u);  // the game itself played on
}

}  // namespace
