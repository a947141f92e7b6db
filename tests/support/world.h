#pragma once
// A fresh engine with a store in a temporary folder, and helpers to load the game's scenes.
#include <filesystem>
#include <memory>
#include <string>

#include "common/GlobalObject.h"
#include "platform/core/engine.h"
#include "platform/io/store.h"
#include "platform/scene/assets.h"
#include "platform/scene/loader.h"

namespace testing_support {

struct TempDir {
  std::filesystem::path path;
  TempDir();
  ~TempDir();
};

// A folder of assets in front of the packaged ones (as --assets gives), while this lives.
struct AssetsInFront {
  explicit AssetsInFront(const std::filesystem::path& dir) { zl::Assets::SetOverrideDir(dir); }
  ~AssetsInFront() { zl::Assets::SetOverrideDir({}); }
};

struct World {
  TempDir dir;
  zl::Store store{dir.path};
  zl::Engine engine;
  World() {
    zl::Store::SetCurrent(&store);
    GlobalObject::ClearRegistry();
  }
  ~World() { zl::Store::SetCurrent(nullptr); }
  // Loads a scene from the packaged assets ("scenes/Main.json").
  void LoadAssetScene(const std::string& relative) { zl::LoadSceneFile(zl::Assets::Resolve(relative)); }
  zl::Node* Root(const std::string& name) const {
    for (const auto& r : engine.roots())
      if (r->name() == name) return r.get();
    return nullptr;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Frame(1.0f / 60);
  }
};

}  // namespace testing_support
