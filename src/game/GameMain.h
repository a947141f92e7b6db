#pragma once
// The spare root: one view plus the debug overlay, a restart function that repeats its last
// start, and a mode callback that hears "home" or "play". Nothing in the regular game starts it.
#include <cstdint>

#include "common/StageCommand.h"
#include "platform/core/component.h"
#include "platform/core/object.h"

class AppRoot;
class GameView;
class UIBase;

class GameMain : public zl::Component {
  ZL_COMPONENT(GameMain)
 public:
  void OnCreate() override;
  GameView* GetGameView() const { return game_view_.get(); }
  void SetCallBack(StageCommandCallback func) { callback_ = std::move(func); }
  void SetModeCallBack(ModeCallback func) { mode_callback_ = std::move(func); }
  void Init();
  void ClearAll();
  void StartGame(const StageCommandCallback& _callback);
  void StartDevelopGame(int32_t _dev_stage_idx, const StageCommandCallback& _callback);
  void Restart() { restart_func_(); }

  // Repeats the last start; never empty.
  zl::Callback<> restart_func_ = zl::kDoNothing;

 private:
  StageCommandCallback callback_ = zl::kDoNothing;
  ModeCallback mode_callback_ = zl::kDoNothing;
  zl::Ref<AppRoot> app_;
  zl::Ref<GameView> game_view_;
  // The debug overlay on child "DebugUI", hidden whenever this root clears itself.
  zl::Ref<UIBase> debug_ui_;
  bool isinit_ = false;
  zl::Ref<zl::Node> blackScreen;
};
