// Files made to hurt the game (by a damaged disk or on purpose) are refused with one line
// naming the file and the place, before they can overflow the stack, fill the memory or
// freeze the game: template chains and copies without end, numbers beyond their type, files
// past the size their reader takes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/io/pointer_script.h"
#include "platform/scene/assets.h"
#include "platform/scene/json_reader.h"
#include "platform/scene/loader.h"
#include "support/world.h"

using namespace zl;
namespace fs = std::filesystem;

namespace {

// One row of the table below. The test calls read with a folder of its own and then looks for each
// text of says in the string that comes back.
struct HostileFile {
  const char* name;
  // Makes the files in `assets` and reads them as the game would; returns the error.
  std::function<std::string(const fs::path& assets)> read;
  std::vector<std::string> says;  // what the one line names
};

// An ofstream makes no folders, so the parent ones come first. The temporary stream closes at the
// end of its statement, so the whole text is written before a reader opens the file.
void Write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

// A file of `bytes` that takes no room on the disk.
fs::path Sparse(const fs::path& file, uintmax_t bytes) {
  fs::create_directories(file.parent_path());
  // resize_file needs a file that already exists, so an empty one is made and closed first. The
  // bytes it adds read as zeros.
  std::ofstream(file).close();
  fs::resize_file(file, bytes);
  return file;
}

// Turns the exception into its text, so that a row can be judged by what it says. A load that
// succeeds gives "(loaded)", which holds none of the expected parts and so fails the row.
std::string SceneError(const std::string& text) {
  try {
    LoadSceneText(text, "hostile.json");
  } catch (const SceneDataError& e) {
    return e.what();
  }
  return "(loaded)";
}

std::string SceneFileError(const fs::path& file) {
  try {
    LoadSceneFile(file);
  } catch (const SceneDataError& e) {
    return e.what();
  }
  return "(loaded)";
}

struct Record {
  float f = 0;
  template <class F>
  void JsonFields(F& fields) {
    fields("f", f);
  }
};

const HostileFile kHostileFiles[] = {
    {"a chain of 6000 templates, each one's root a copy of the next",
     [](const fs::path& assets) {
       // Chain0 copies Chain1 and so on up to Chain5999, the only one that is a plain node.
       // Counted from Chain0, Chain63 is the 64th file, so the error has to name the place where
       // the limit is met.
       for (int i = 0; i < 6000; ++i)
         Write(assets / "templates" / ("Chain" + std::to_string(i) + ".json"),
               i + 1 < 6000 ? R"({"template": "Chain)" + std::to_string(i + 1) + "\"}" : R"({"name": "End"})");
       return SceneError(R"({"nodes": [{"template": "Chain0"}]})");
     },
     {"Chain63.json", "templates nest at most 64 files deep"}},
    {"templates of 10 copies of the next, 7 levels",
     [](const fs::path& assets) {
       // Ten0 to Ten5 each list ten copies of the next level, so seven small files stand for 1 +
       // 10 + 100 + ... + 1000000 = 1111111 nodes. They nest only seven files deep, so the node
       // count has to stop them, not the depth limit.
       for (int level = 0; level < 7; ++level) {
         std::string children;
         // The last level, 6, never enters this loop and gets an empty children array, which ends
         // the nesting.
         for (int i = 0; level < 6 && i < 10; ++i)
           children += std::string(i ? ", " : "") + R"({"template": "Ten)" + std::to_string(level + 1) + "\"}";
         Write(assets / "templates" / ("Ten" + std::to_string(level) + ".json"),
               R"({"name": "Ten", "children": [)" + children + "]}");
       }
       return SceneError(R"({"nodes": [{"name": "Root", "children": [{"template": "Ten0"}]}]})");
     },
     {"Ten0.json", "more than 1000000 nodes"}},
    {"a speed beyond a float's range",
     [](const fs::path&) {
       // 1e39 fits a double but not a float, which ends near 3.4e38. The JSON itself therefore
       // parses, and the range check on the field has to refuse it.
       return SceneError(
           R"({"nodes": [{"name": "Hole", "components": [{"type": "HoleAction", "move_speed_": 1e39}]}]})");
     },
     {"hostile.json", "node \"Hole\"", "field \"move_speed_\"", "within a float's range", "1e+39"}},
    {"a position beyond a float's range",
     [](const fs::path&) { return SceneError(R"({"nodes": [{"name": "Far", "position": [0, -4e38, 0]}]})"); },
     {"node \"Far\"", "field \"position\"", "within a float's range"}},
    {"an integer field beyond its type",
     [](const fs::path&) {
       // 4294967296 is 2 to the power 32. Cut down to 32 bits it would become 0, a believable
       // index, so it has to be refused rather than narrowed.
       return SceneError(
           R"({"nodes": [{"name": "View", "components": [{"type": "GameView", "current_stage_idx": 4294967296}]}]})");
     },
     {"field \"current_stage_idx\"", "from -2147483648 to 2147483647", "4294967296"}},
    {"a record's float beyond its range (sheets, game data)",
     [](const fs::path&) { return ReadJson<Record>(R"({"f": 3.5e38})", "data.json").error; },
     {"data.json", "f", "a number in range"}},
    {"a scene file past its size",
     [](const fs::path& assets) { return SceneFileError(Sparse(assets / "big.json", kMaxSceneFileBytes + 1)); },
     {"big.json", "33554433 bytes", "at most 32 MB"}},
    {"a template file past its size",
     [](const fs::path& assets) {
       // The scene asks for this file only by its template name, and the bound is the same one
       // that scene files have.
       Sparse(assets / "templates" / "Big.json", kMaxSceneFileBytes + 1);
       return SceneError(R"({"nodes": [{"template": "Big"}]})");
     },
     {"Big.json", "at most 32 MB"}},
    {"a replay past its size",
     [](const fs::path& assets) {
       std::string error;
       // Load does not throw as the scene readers do: it returns an empty result and puts the
       // reason in error.
       auto replay =
           ScriptedPointer::Load(Sparse(assets / "long.txt", ScriptedPointer::kMaxReplayFileBytes + 1).string(), error);
       return replay ? "(loaded)" : error;
     },
     {"long.txt", "at most 16 MB"}},
    {"a sound past its size",
     [](const fs::path& assets) {
       std::string error;
       auto clip = AudioClip::LoadWav(Sparse(assets / "long.wav", kMaxWavFileBytes + 1).string(), &error);
       return clip ? "(loaded)" : error;
     },
     {"long.wav", "at most 128 MB"}},
    {"a sheet past its size",
     [](const fs::path& assets) {
       // LoadText is given the bare name "huge" and finds the file in the resources folder, with
       // its extension.
       Sparse(assets / "resources" / "huge.json", kMaxResourceFileBytes + 1);
       std::string error;
       return Assets::LoadText("huge", &error) ? "(loaded)" : error;
     },
     {"huge.json", "at most 16 MB"}},
};

}  // namespace

TEST(HostileFiles, AreRefusedInOneLineNamingTheFileAndThePlace) {
  for (const HostileFile& c : kHostileFiles) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir assets;
    // Locals are destroyed in reverse order, so the engine goes first and the folder outlasts the
    // object that puts it in front.
    testing_support::AssetsInFront in_front(assets.path);
    // The loaders take no engine as an argument, yet the nodes they build become roots of this
    // one, so it has to exist before read runs.
    Engine engine;
    const std::string error = c.read(assets.path);
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    // Keeps the message short even where the input is huge, so a chain of thousands of files
    // cannot be listed in full.
    EXPECT_LT(error.size(), 600u) << error;
    for (const std::string& part : c.says) EXPECT_NE(error.find(part), std::string::npos) << error;
    EXPECT_TRUE(engine.roots().empty());
  }
}

// The bounds leave room for the game's own data: the stress stage, the largest there is.
TEST(HostileFiles, TheBoundsTakeTheGamesOwnScenes) {
  for (const char* scene : {"scenes/Main.json", "scenes/Stress.json"}) {
    SCOPED_TRACE(scene);
    Engine engine;
    EXPECT_NO_THROW(LoadSceneFile(Assets::Resolve(scene)));
    EXPECT_FALSE(engine.roots().empty());
  }
}
