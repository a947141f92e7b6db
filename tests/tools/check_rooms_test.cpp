// The layering check (cmake/CheckRooms.cmake) on a small source tree: every fault kind it
// exists for is reported, and what the layering allows passes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/run_program.h"

namespace {

namespace fs = std::filesystem;

struct IncludeCase {
  const char* name;
  const char* file;     // below src/
  const char* include;  // what it includes
  // Text to be found somewhere in the script's output, not the whole of it.
  const char* fault;    // the report expected, or null when the include is allowed
};

class CheckRooms : public ::testing::TestWithParam<IncludeCase> {};

// Writes a tree of one source file, runs the CMake script over it and judges by exit code and
// output. ScreenOnView, for example, makes rooms_ScreenOnView/src/ui/GameUI.cpp with an include of
// game/GameView.h. The included file is not created, so the verdict has to come from the include
// line and the file's own place.
TEST_P(CheckRooms, ReportsAnIncludeOfAFolderNotBelow) {
  const IncludeCase& c = GetParam();
  fs::path src = fs::path(::testing::TempDir()) / (std::string("rooms_") + c.name) / "src";
  // Clears what an earlier run left, so that the script sees this case's file alone; a missing
  // folder is no error here.
  fs::remove_all(src.parent_path());
  fs::path file = src / c.file;
  fs::create_directories(file.parent_path());
  // The unnamed stream closes at the end of this statement, so the text is on disk before the
  // command starts.
  std::ofstream(file) << "#pragma once\n#include <string>\n#include \"" << c.include << "\"\n";

  // CMake's script mode needs -DSRC before -P to see the definition.
  auto result = testing_support::RunCommand(std::string(ZL_CMAKE_COMMAND) + " -DSRC=" + src.string() + " -P " +
                                            ZL_TESTS_DIR + "/../cmake/CheckRooms.cmake 2>&1");
  if (c.fault) {
    EXPECT_NE(result.exit_code, 0) << result.out;
    // A non-zero exit alone could also come from a script that did not run, so the message must
    // match too.
    EXPECT_NE(result.out.find(c.fault), std::string::npos) << result.out;
  } else {
    EXPECT_EQ(result.exit_code, 0) << result.out;
  }
}

// The case name becomes both the test's name and its folder, so it must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Includes, CheckRooms,
    ::testing::Values(
        IncludeCase{"ScreenOnView", "ui/GameUI.cpp", "game/GameView.h", "ui includes game, which is not below it"},
        IncludeCase{"HoleOnFlow", "hole/HoleAction.cpp", "game/StageController.h",
                    "hole includes game, which is not below it"},
        IncludeCase{"DevOnApp", "dev/DebugUI.cpp", "app/App.h", "dev includes app, which is not below it"},
        IncludeCase{"DataUnderMap", "map/MapData.h", "data/ResourceCache.h",
                    "map includes data, which is not below it"},
        IncludeCase{"NoFolder", "game/GameView.cpp", "GameView.h", "an include without its folder"},
        IncludeCase{"EngineRoomUp", "platform/core/node.h", "platform/render/renderer.h", "core includes render"},
        IncludeCase{"EngineOnGame", "platform/scene/loader.cpp", "hole/HoleAction.h", "the engine includes game code"},
        IncludeCase{"AppOnDev", "app/App.cpp", "dev/DevTop.h", nullptr},
        IncludeCase{"HoleOnScreens", "hole/HoleAction.cpp", "ui/UIPointerUtil.h", nullptr},
        IncludeCase{"GameOnShared", "game/GameMain.h", "common/StageCommand.h", nullptr},
        IncludeCase{"GameOnEngine", "game/GameView.cpp", "platform/ui/text.h", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
