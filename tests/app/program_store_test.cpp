// The program over a store it cannot write: it starts with the player's progress, plays, and
// says what is lost (and fails) instead of ending as if all was saved.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/Program.h"
#include "platform/io/store.h"
#include "support/run_program.h"
#include "support/without_rights.h"
#include "support/world.h"

namespace fs = std::filesystem;
using testing_support::TempDir;

TEST(ProgramStore, AReadOnlyDataFolderStartsWithItsProgressAndSaysWhatIsLost) {
  TempDir dir;
  const fs::path data = dir.path / "data", out = dir.path / "out";
  fs::create_directories(data);
  fs::create_directories(out);
  {
    zl::Store seed(data);
    zl::Store::Batch b(seed);
    seed.SetInt("Money", 464);
    for (const char* key : {"TimerLevel", "SizeLevel", "SpeedLevel"}) seed.SetInt(key, 2);
  }
  testing_support::PathsWithoutRights rights({{dir.path, 0755}, {out, 0755}, {data / "store.db", 0644}, {data, 0555}});
  auto r = testing_support::RunCommand(testing_support::WithoutRightsCommand() + ZL_EXE +
                                       " --headless --autoplay --seconds 30 --data-dir " + data.string() +
                                       " --summary " + (out / "summary.json").string());
  EXPECT_EQ(r.exit_code, kExitProgressLost) << r.out;
  EXPECT_NE(r.out.find("the folder is read-only"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("progress is lost"), std::string::npos) << r.out;
  std::ifstream in(out / "summary.json");
  std::stringstream text;
  text << in.rdbuf();
  nlohmann::json summary = nlohmann::json::parse(text.str());
  ASSERT_FALSE(summary["parts"].empty()) << summary.dump();
  // The first part played with the stored levels (and maybe one bought with the stored coins).
  const nlohmann::json& levels = summary["parts"][0]["levels"];
  EXPECT_GE(levels["timer"].get<int>() + levels["size"].get<int>() + levels["speed"].get<int>(), 6) << levels;
  zl::Store after(data);
  EXPECT_EQ(after.GetInt("Money"), 464);
}
