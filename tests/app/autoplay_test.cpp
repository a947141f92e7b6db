// The built-in player through whole cycles of the real game, as `--autoplay` runs it.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "support/run_program.h"
#include "support/world.h"

TEST(Autoplay, PlaysWholeCyclesStoresWhatItEarnsAndShops) {
  testing_support::TempDir dir;
  auto file = dir.path / "summary.json";
  auto r = testing_support::RunZestlow("--headless --autoplay --quiet --seconds 180 --data-dir " + dir.path.string() +
                                       " --summary " + file.string());
  ASSERT_EQ(r.exit_code, 0) << r.out;
  std::ifstream in(file);
  nlohmann::json s = nlohmann::json::parse(in);
  const auto& parts = s["parts"];
  int holes = 0, sweeps = 0;
  float stored = 0;
  for (size_t i = 0; i < parts.size(); ++i) {
    const auto& p = parts[i];
    EXPECT_EQ(p["kind"], i % 2 == 0 ? "Hole" : "Sweep") << i;  // the parts take turns
    if (p["kind"] == "Hole") {
      ++holes;
      EXPECT_GT(p["energy"].get<float>(), 0) << i;
      // The countdown: 15 s and one more per timer level, from the first drag.
      EXPECT_GE(p["seconds"].get<double>(), 14 + p["levels"]["timer"].get<int>()) << i;
      stored = p["energy"].get<float>();
    } else {
      ++sweeps;
      EXPECT_FLOAT_EQ(p["energy"].get<float>(), stored) << i;  // it drains what the Hole part stored
      EXPECT_GT(p["tufts"].get<int>(), 0) << i;
      EXPECT_GE(p["coins"].get<int>(), p["tufts"].get<int>()) << i;
    }
  }
  EXPECT_GE(holes, 2);
  EXPECT_GE(sweeps, 2);
  // After the first Sweep part the coins pay for an upgrade, and the player buys it.
  ASSERT_GE(parts[1]["coins"].get<int>(), 100);
  ASSERT_TRUE(s.contains("purchases"));
  EXPECT_EQ(s["purchases"][0]["price"], 100);
  EXPECT_EQ(s["purchases"][0]["level"], 2);
  // What is stored at exit: the coins of the last part less what was spent since, and levels.
  const auto& store = s["store"];
  EXPECT_GT(store["Money"].get<int>(), 0);
  EXPECT_FLOAT_EQ(store["Energy"].get<float>(), stored);
  int levels = store.value("TimerLevel", 1) + store.value("SizeLevel", 1) + store.value("SpeedLevel", 1);
  EXPECT_EQ(levels - 3, static_cast<int>(s["purchases"].size()));
}
