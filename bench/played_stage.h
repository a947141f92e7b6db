#pragma once
// The game on one of the benchmarks' stages, played by the built-in player in a window of
// 540 x 960 to a moment of one of its parts: without drawing up to then (the renderer joins at
// the moment), so that reaching the Sweep part of a large stage takes seconds, not minutes.
//
// The stages: the regular ones (1x, scenes/Main.json), the scale stages of 2, 5 and 10 times
// their area that `tools/stagegen.py --scale` writes into the build tree (ZL_SCALE_DIR), and the
// stress stage (scenes/Stress.json, 2,000 objects). Needs a display.
#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/AutoPlayer.h"
#include "game/PartRoot.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/render/renderer.h"
#include "platform/scene/assets.h"
#include "platform/scene/loader.h"
#include "platform/window/window.h"
#include "scratch_store.h"

struct BenchStage {
  const char* name;  // in the benchmarks' names
  std::string scene;
};

inline std::vector<BenchStage> BenchStages() {
  const std::string scale = ZL_SCALE_DIR;
  return {{"1x", zl::Assets::Resolve("scenes/Main.json").string()},
          {"2x", scale + "/scenes/Scale2.json"},
          {"5x", scale + "/scenes/Scale5.json"},
          {"10x", scale + "/scenes/Scale10.json"},
          {"stress", zl::Assets::Resolve("scenes/Stress.json").string()}};
}

// Why the stage cannot be played here, or empty.
inline std::string CannotPlay(const BenchStage& stage) {
  if (!std::getenv("DISPLAY")) return "needs a display: run it under xvfb-run -a -s \"-screen 0 1200x2100x24\"";
  if (!std::filesystem::exists(stage.scene))
    return "no " + stage.scene + ": tools/stagegen.py --scale did not run (python3 missing?)";
  return {};
}

class PlayedStage {
 public:
  static constexpr int kWidth = 540, kHeight = 960;

  // Plays `stage` to 3 s into its Hole part, or to 1 s into its Sweep part.
  PlayedStage(const BenchStage& stage, bool sweep) : store_("zl_played_stage", true) {
    zl::Log::SetQuiet(true);
    zl::Assets::SetOverrideDir(ZL_SCALE_DIR);
    zl::Random::Seed(1);
    engine_.SetScreen(kWidth, kHeight);
    zl::WindowOptions wo;
    wo.width = kWidth;
    wo.height = kHeight;
    wo.resizable = false;
    window_ = zl::GlWindow::Open(wo);
    engine_.SetPointerSource(&finger_);
    zl::LoadSceneFile(stage.scene);
    for (const auto& root : engine_.roots())
      if (zl::Node* n = root->name() == "App" ? root->Find("GameHole") : nullptr)
        hole_root_ = n->GetComponent<PartRoot>();
    double until = sweep ? 120 : 3;
    bool in_sweep = false;
    for (int i = 0; i < 60 * 120 && engine_.frameTime() < until; ++i) {
      engine_.Frame(1.0f / 60);
      if (sweep && !in_sweep && inSweep()) {
        in_sweep = true;
        until = engine_.frameTime() + 1;
      }
    }
    renderer_ = &engine_.AddSystem<zl::Renderer>(window_);
  }
  ~PlayedStage() { zl::Assets::SetOverrideDir({}); }

  bool inSweep() const { return hole_root_ && hole_root_->mode() == "Sweep"; }
  zl::Engine& engine() { return engine_; }
  zl::Renderer& renderer() { return *renderer_; }
  // A frame as the window loop plays it: the engine's, then showing it and swapping.
  void Frame() {
    engine_.Frame(1.0f / 60);
    Show();
  }
  void Show() {
    SDL_PumpEvents();
    renderer_->PresentToWindow();
    window_->Swap();
  }

 private:
  ScratchStore store_;  // outlives the engine, whose teardown may still write
  zl::Engine engine_;
  AutoPlayer finger_;
  std::shared_ptr<zl::GlWindow> window_;
  zl::Renderer* renderer_ = nullptr;
  PartRoot* hole_root_ = nullptr;
};
