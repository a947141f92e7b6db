/*
 * Keeps process-wide state in function-local statics, built on first use, while each World owns a
 * new engine. Written files and the store share one scratch folder. World calls Quiet itself,
 * before its engine exists.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <fstream>

#include "common/GlobalObject.h"
#include "platform/core/log.h"
#include "platform/io/store.h"
#include "platform/scene/assets.h"

namespace fuzz {

namespace {
struct Scratch {
  // The process id keeps parallel runs in separate folders.
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("zl_fuzz_" + std::to_string(getpid()));
  Scratch() { std::filesystem::create_directories(dir); }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
};
}  // namespace

const std::filesystem::path& ScratchDir() {
  static Scratch scratch;
  return scratch.dir;
}

std::filesystem::path WriteScratch(const std::string& relative, const std::string& bytes) {
  std::filesystem::path path = ScratchDir() / relative;
  std::filesystem::create_directories(path.parent_path());
  // The temporary stream closes as this statement ends, before a loader gets the path.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  return path;
}

void WriteAsset(const std::string& relative, const std::string& bytes) {
  static const bool in_front = [] {
    zl::Assets::SetOverrideDir(ScratchDir() / "assets");
    return true;
  }();
  (void)in_front;
  WriteScratch("assets/" + relative, bytes);
}

void Quiet() {
  static bool done = [] {
    zl::Log::SetSink([](const zl::LogLine&) {});
    // ScratchDir() completes its static first, so at exit the store is destroyed before its folder
    // is removed.
    static zl::Store store(ScratchDir() / "store");
    zl::Store::SetCurrent(&store);
    return true;
  }();
  (void)done;
}

World::World() {
  Quiet();
  GlobalObject::ClearRegistry();
  engine = std::make_unique<zl::Engine>();
  engine->SetScreen(1080, 1920);
}

World::~World() {
  // Left to member destruction, the engine would go only after the registry is cleared.
  engine.reset();
  GlobalObject::ClearRegistry();
}

void World::Frames(int n) {
  for (int i = 0; i < n; ++i) engine->Frame(1.0f / 60);
}

}  // namespace fuzz
