/*
 * Drives one game view and its debug overlay through a start. Both kinds of start clear
 * everything, remember how to repeat themselves, start the view, report the mode and then take the
 * black screen away. Init finds the children on the first clear, so a start needs no separate
 * setup call.
 */
#include "game/GameMain.h"

#include "common/AppRoot.h"
#include "game/GameView.h"
#include "game/PartRoot.h"
#include "platform/core/log.h"
#include "platform/scene/fields.h"
#include "ui/UIBase.h"

ZL_REGISTER(GameMain) {
  t.Field("app_", &GameMain::app_);
  t.Method("Restart", &GameMain::Restart);
}

void GameMain::OnCreate() { blackScreen = CoverWithBlackScreen(*this); }

void GameMain::Init() {
  // ClearAll calls this each time; the children are looked up and the view initialised once.
  if (isinit_) return;
  isinit_ = true;
  zl::Node* view = node()->Find("GameView");
  zl::Node* debug = node()->Find("DebugUI");
  game_view_ = view ? view->GetComponent<GameView>() : nullptr;
  debug_ui_ = debug ? debug->GetComponent<UIBase>() : nullptr;
  if (game_view_)
    game_view_->Init();
  else
    zl::Log::Error("GameMain " + node()->Path() + " has no GameView on child \"GameView\"");
}

void GameMain::ClearAll() {
  Init();
  if (game_view_) game_view_->ClearAll();
  if (debug_ui_) debug_ui_->ClearAll();
}

void GameMain::StartGame(const StageCommandCallback& _callback) {
  ClearAll();
  // An empty _callback keeps the one from SetCallBack or from an earlier start.
  if (_callback) callback_ = _callback;
  restart_func_ = [self = zl::Ref<GameMain>(this), _callback] {
    if (self) self->StartGame(_callback);
  };
  if (game_view_) game_view_->StartStage(ForwardTo(*this, callback_));
  mode_callback_("home");
  // The black screen goes last, so it covers the view while the stage is being started.
  if (blackScreen) blackScreen->SetActive(false);
}

void GameMain::StartDevelopGame(int32_t _dev_stage_idx, const StageCommandCallback& _callback) {
  ClearAll();
  if (_callback) callback_ = _callback;
  restart_func_ = [self = zl::Ref<GameMain>(this), _dev_stage_idx, _callback] {
    if (self) self->StartDevelopGame(_dev_stage_idx, _callback);
  };
  if (game_view_) game_view_->StartDevelopStage(_dev_stage_idx, ForwardTo(*this, callback_));
  mode_callback_("play");
  if (blackScreen) blackScreen->SetActive(false);
}
