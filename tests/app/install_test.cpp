// The player's package: `cmake --install --strip` and the Debian package cpack makes lay out a
// game that plays from anywhere with what was installed (its assets, not the tests' ones), in
// the desktop's menu with its icons.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "support/run_program.h"
#include "support/world.h"

namespace fs = std::filesystem;
using testing_support::RunCommand;

namespace {

const fs::path kTestAssets = fs::path(ZL_TESTS_DIR) / "assets";

std::string Quoted(const fs::path& p) { return "\"" + p.string() + "\""; }

// Checks what a prefix (DIR/usr for the package) holds: the program, small and stripped; the
// game's assets with the font and nothing of tests/assets; the menu entry and its icons.
void ExpectTheGameLaidOut(const fs::path& prefix) {
  for (const char* file :
       {"bin/zestlow", "share/zestlow/assets/scenes/Main.json", "share/zestlow/assets/fonts/ipagp.ttf",
        "share/zestlow/assets/sounds/bgm_loop.ogg", "share/applications/zestlow.desktop",
        "share/icons/hicolor/48x48/apps/zestlow.png", "share/icons/hicolor/256x256/apps/zestlow.png",
        "share/icons/hicolor/512x512/apps/zestlow.png"})
    EXPECT_TRUE(fs::exists(prefix / file)) << file;
  const fs::path assets = prefix / "share/zestlow/assets";
  for (const auto& entry : fs::recursive_directory_iterator(kTestAssets)) {
    if (!entry.is_regular_file()) continue;
    EXPECT_FALSE(fs::exists(assets / fs::relative(entry.path(), kTestAssets))) << entry.path();
  }
  const fs::path program = prefix / "bin/zestlow";
#ifdef NDEBUG  // an optimised build (not the sanitizers' debug build)
  EXPECT_LT(fs::file_size(program), 15u << 20) << "the installed program is stripped";
#endif
  auto sections = RunCommand("readelf -S " + Quoted(program));
  EXPECT_EQ(sections.out.find(".debug_info"), std::string::npos) << "no debug information";
}

// Plays the replay's first cycle headless with the program at prefix/bin, from another
// folder, and checks that it read its assets from the prefix alone.
void ExpectACyclePlayedFrom(const fs::path& prefix, const fs::path& scratch) {
  const fs::path summary = scratch / "summary.json";
  auto play = RunCommand("cd " + Quoted(scratch) + " && env -u ZL_ASSETS " + Quoted(prefix / "bin/zestlow") +
                         " --headless --seconds 95 --script " + Quoted(kTestAssets / "replays/first_cycle.txt") +
                         " --data-dir data --summary " + Quoted(summary));
  ASSERT_EQ(play.exit_code, 0) << play.out;
  const fs::path assets = (prefix / "share/zestlow/assets").lexically_normal();
  EXPECT_NE(play.out.find("assets from " + assets.string() + "\n"), std::string::npos) << play.out;

  std::ifstream in(summary);
  auto s = nlohmann::json::parse(in);
  ASSERT_GE(s["parts"].size(), 2u) << s.dump();
  EXPECT_EQ(s["parts"][0]["kind"], "Hole");
  EXPECT_GT(s["parts"][0]["energy"].get<double>(), 0);
  EXPECT_EQ(s["parts"][1]["kind"], "Sweep");
  EXPECT_GT(s["parts"][1]["tufts"].get<int>(), 0);
}

TEST(Install, TheInstalledGamePlaysACycleFromItsOwnAssets) {
  testing_support::TempDir dir;
  const fs::path prefix = dir.path / "prefix";
  auto install = RunCommand(std::string("\"") + ZL_CMAKE_COMMAND + "\" --install \"" + ZL_BINARY_DIR +
                            "\" --strip --prefix " + Quoted(prefix));
  ASSERT_EQ(install.exit_code, 0) << install.out;
  ExpectTheGameLaidOut(prefix);
  ExpectACyclePlayedFrom(prefix, dir.path);
}

// The Debian package names the libraries the game needs and holds the same game under /usr;
// unpacked anywhere, it plays.
TEST(Install, TheDebianPackagePlaysACycleUnpackedInAScratchFolder) {
  testing_support::TempDir dir;
  auto pack = RunCommand(std::string("\"") + ZL_CPACK_COMMAND + "\" -G DEB --config \"" + ZL_BINARY_DIR +
                         "/CPackConfig.cmake\" -B " + Quoted(dir.path / "out") + " 2>&1");
  ASSERT_EQ(pack.exit_code, 0) << pack.out;
  fs::path deb;
  for (const auto& entry : fs::directory_iterator(dir.path / "out"))
    if (entry.path().extension() == ".deb") deb = entry.path();
  ASSERT_FALSE(deb.empty()) << pack.out;

  auto depends = RunCommand("dpkg-deb -f " + Quoted(deb) + " Depends");
  for (const char* library : {"libsdl2-2.0-0", "libbullet", "libsqlite3-0", "libepoxy0", "libstb0", "libcurl4"})
    EXPECT_NE(depends.out.find(library), std::string::npos) << library << " in " << depends.out;

  const fs::path root = dir.path / "root";
  auto unpack = RunCommand("dpkg-deb -x " + Quoted(deb) + " " + Quoted(root));
  ASSERT_EQ(unpack.exit_code, 0) << unpack.out;
  ExpectTheGameLaidOut(root / "usr");
  std::ifstream entry(root / "usr/share/applications/zestlow.desktop");
  std::string desktop((std::istreambuf_iterator<char>(entry)), std::istreambuf_iterator<char>());
  EXPECT_NE(desktop.find("Exec=zestlow"), std::string::npos) << desktop;
  EXPECT_NE(desktop.find("Icon=zestlow"), std::string::npos) << desktop;
  ExpectACyclePlayedFrom(root / "usr", dir.path);
}

}  // namespace
