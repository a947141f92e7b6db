#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "support/run_program.h"
#include "support/world.h"

namespace fs = std::filesystem;
using testing_support::RunCommand;

// `cmake --install` makes a game that plays from anywhere with what was installed: run from
// another folder, it reads its assets from the prefix and nowhere else. What only the tests
// and benchmarks play (tests/assets/) is not installed.
TEST(Install, TheInstalledGamePlaysACycleFromItsOwnAssets) {
  testing_support::TempDir dir;
  const fs::path prefix = dir.path / "prefix";
  auto install = RunCommand(std::string("\"") + ZL_CMAKE_COMMAND + "\" --install \"" + ZL_BINARY_DIR +
                            "\" --prefix \"" + prefix.string() + "\"");
  ASSERT_EQ(install.exit_code, 0) << install.out;
  for (const char* file :
       {"bin/zestlow", "share/zestlow/assets/scenes/Main.json", "share/zestlow/assets/fonts/ipagp.ttf",
        "share/applications/zestlow.desktop", "share/icons/hicolor/256x256/apps/zestlow.png"})
    EXPECT_TRUE(fs::exists(prefix / file)) << file;

  const fs::path assets = prefix / "share/zestlow/assets";
  const fs::path test_assets = fs::path(ZL_TESTS_DIR) / "assets";
  for (const auto& entry : fs::recursive_directory_iterator(test_assets))
    if (entry.is_regular_file())
      EXPECT_FALSE(fs::exists(assets / fs::relative(entry.path(), test_assets))) << entry.path();
  const fs::path summary = dir.path / "summary.json";
  auto play = RunCommand("cd \"" + dir.path.string() + "\" && env -u ZL_ASSETS \"" + (prefix / "bin/zestlow").string() +
                         "\" --headless --seconds 95 --script \"" + (test_assets / "replays/first_cycle.txt").string() +
                         "\" --data-dir data --summary \"" + summary.string() + "\"");
  ASSERT_EQ(play.exit_code, 0) << play.out;
  EXPECT_NE(play.out.find("assets from " + assets.string() + "\n"), std::string::npos) << play.out;

  std::ifstream in(summary);
  auto s = nlohmann::json::parse(in);
  ASSERT_GE(s["parts"].size(), 2u) << s.dump();
  EXPECT_EQ(s["parts"][0]["kind"], "Hole");
  EXPECT_GT(s["parts"][0]["energy"].get<double>(), 0);
  EXPECT_EQ(s["parts"][1]["kind"], "Sweep");
  EXPECT_GT(s["parts"][1]["tufts"].get<int>(), 0);
}
