// The player's package (assets/, installed and preloaded on the web) holds only what the game
// reaches: every file there is named by a scene the program opens or by data those name.
// What only the tests and benchmarks play (the stress stage, the example button, the replay)
// lives in tests/assets/.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "data/DataDef.h"
#include "map/CoursePreview.h"
#include "map/MapSheet.h"

namespace fs = std::filesystem;

namespace {

const fs::path kGameAssets = ZL_SOURCE_ASSETS;
const fs::path kTestAssets = fs::path(ZL_TESTS_DIR) / "assets";

void CollectStrings(const nlohmann::json& j, std::set<std::string>& out) {
  if (j.is_string()) out.insert(j.get<std::string>());
  for (const auto& item : j) {
    if (j.is_object() || j.is_array()) CollectStrings(item, out);
  }
}

// Files of `root` by their paths relative to it ("templates/Hole.json").
std::vector<std::string> FilesOf(const fs::path& root) {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), root).generic_string());
  return files;
}

// Whether data names the asset file `relative`: by its path ("sounds/coin.wav"), or, for a
// template, an animation controller or a resource, by its name without the folder and extension.
bool Named(const std::string& relative, const std::set<std::string>& names) {
  if (names.count(relative)) return true;
  const fs::path p(relative);
  const std::string folder = p.parent_path().generic_string();
  const bool by_name = folder == "templates" || folder == "animations" || folder == "resources";
  return by_name && p.extension() == ".json" && names.count(p.stem().string());
}

// The files the game reaches from the scenes the program opens and the resources its code loads.
std::set<std::string> ReachedFiles() {
  std::set<std::string> names = {"scenes/Main.json", CoursePreview::kScene, DataDef::kAssetPath, kMapSheetAsset};
  std::set<std::string> reached;
  for (bool grew = true; grew;) {
    grew = false;
    for (const std::string& file : FilesOf(kGameAssets)) {
      if (reached.count(file) || !Named(file, names)) continue;
      reached.insert(file);
      grew = true;
      if (fs::path(file).extension() != ".json") continue;
      std::ifstream in(kGameAssets / file);
      CollectStrings(nlohmann::json::parse(in), names);
    }
  }
  return reached;
}

TEST(PackagedAssets, EveryFileIsOneTheGameReaches) {
  const std::set<std::string> reached = ReachedFiles();
  EXPECT_TRUE(reached.count("templates/HoleFloor_0.json"));  // named by the stage controller's list
  EXPECT_TRUE(reached.count("animations/Fade.json"));
  for (const std::string& file : FilesOf(kGameAssets))
    EXPECT_TRUE(reached.count(file)) << "assets/" << file
                                     << " is not used by the game: tests and benchmarks keep theirs in tests/assets/";
}

TEST(PackagedAssets, TheTestAssetsStayOutOfThePackage) {
  const std::vector<std::string> test_files = FilesOf(kTestAssets);
  const std::set<std::string> test_set(test_files.begin(), test_files.end());
  EXPECT_TRUE(test_set.count("scenes/Stress.json"));
  EXPECT_TRUE(test_set.count("templates/HoleFloor_Stress.json"));
  for (const std::string& file : test_files) EXPECT_FALSE(fs::exists(kGameAssets / file)) << file;
}

}  // namespace
