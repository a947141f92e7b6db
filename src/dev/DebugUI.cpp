/*
 * Switches the panels of the debug overlay and passes a restart request to the game root. The
 * button handlers write a log line and then choose a panel through VisibleChildByName, which keeps
 * at most one child of size_ switched on. Whether the canvas appears is decided apart from that,
 * in OnEnable, from the shared display_ flag.
 */
#include "dev/DebugUI.h"

#include "common/AppRoot.h"
#include "dev/DevTop.h"
#include "game/GameMain.h"
#include "platform/core/log.h"
#include "platform/scene/fields.h"

ZL_REGISTER(DebugUI) {
  t.Field("app_", &DebugUI::app_);
  t.Field("devtop_", &DebugUI::devtop_);
  t.Field("game_main_", &DebugUI::game_main_);
  t.Field("canvas_", &DebugUI::canvas_);
  t.Field("size_", &DebugUI::size_);
  t.Field("buttons_", &DebugUI::buttons_);
  t.Field("popup_ui1_", &DebugUI::popup_ui1_);
  t.Field("popup_ui2_", &DebugUI::popup_ui2_);
  t.Method("OnOpenPopup1", &DebugUI::OnOpenPopup1);
  t.Method("OnOpenPopup2", &DebugUI::OnOpenPopup2);
  t.Method("ClosePopup", &DebugUI::ClosePopup);
  t.Method("OnRestart", &DebugUI::OnRestart);
  t.Method("OnBackHome", &DebugUI::OnBackHome);
  t.Method("OnBackSuccess", &DebugUI::OnBackSuccess);
  t.Method("OnBackFail", &DebugUI::OnBackFail);
  t.Method("OnStartDevTop", &DebugUI::OnStartDevTop);
}

// An empty func is swapped for the do-nothing callback, so callback_ can be invoked without a
// check.
void DebugUI::SetCallBack(zl::Callback<const std::string&> func) {
  callback_ = func ? std::move(func) : zl::Callback<const std::string&>(zl::kDoNothing);
}

void DebugUI::Init() {
  // A missing node is logged and the loop goes on, so the other one is still hidden.
  for (const char* path : {"Canvas/Size/ButtonSwitch", "Canvas/Size/Popup"}) {
    if (zl::Node* n = node()->Find(path))
      n->SetActive(false);
    else
      zl::Log::Error("DebugUI " + node()->Path() + " has no node \"" + path + "\"");
  }
}

void DebugUI::ClearAll() { node()->SetActive(false); }

// A popup that is not set counts as not shown.
bool DebugUI::IsShowPopup() const {
  if (popup_ui1_ && popup_ui1_->activeSelf()) return true;
  return popup_ui2_ && popup_ui2_->activeSelf();
}

// Returns null for "all", for an unknown name and when size_ is missing. An unknown name still
// leaves every panel hidden, because the hiding comes before the lookup.
zl::Node* DebugUI::VisibleChildByName(const std::string& child_name) {
  zl::Node* size = size_.get();
  if (!size) {
    zl::Log::Error("DebugUI " + node()->Path() + " has no panel holder (size_)");
    return nullptr;
  }
  for (int i = 0; i < size->childCount(); ++i) size->GetChild(i)->SetActive(false);
  if (child_name == "all") return nullptr;
  zl::Node* panel = size->Find(child_name);
  if (!panel) return nullptr;
  panel->SetActive(true);
  return panel;
}

void DebugUI::OnOpenPopup1() {
  zl::Log::Info("ポップアップUI1枚目表示処理");
  VisibleChildByName("Popup");
}

void DebugUI::OnOpenPopup2() {
  zl::Log::Info("ポップアップUI2枚目表示処理");
  VisibleChildByName("Popup2");
}

void DebugUI::ClosePopup() {
  zl::Log::Info("ポップアップUI終了処理");
  VisibleChildByName("Buttons");
}

void DebugUI::OnRestart() {
  zl::Log::Info("リスタートボタン処理");
  // restart_func_ starts out as the do-nothing callback, so a press before the first start has no
  // effect.
  if (GameMain* main = game_main_.get())
    main->restart_func_();
  else
    zl::Log::Error("DebugUI " + node()->Path() + " has no game root (game_main_) to restart");
  VisibleChildByName("Buttons");
}

void DebugUI::OnBackHome() {
  zl::Log::Info("ホーム画面遷移ボタン処理");
  VisibleChildByName("Buttons");
}

void DebugUI::OnBackSuccess() {
  zl::Log::Info("成功画面遷移ボタン処理");
  VisibleChildByName("Buttons");
}

void DebugUI::OnBackFail() {
  zl::Log::Info("失敗画面遷移ボタン処理");
  VisibleChildByName("Buttons");
}

void DebugUI::OnStartDevTop() {
  zl::Log::Info("開発用メニュー起動ボタン処理");
  VisibleChildByName("all");
}

void DebugUI::OnEnable() {
  zl::Node* canvas = canvas_.get();
  // Without a canvas there is nothing to show, so the whole overlay node is switched off.
  if (!canvas) {
    node()->SetActive(false);
    return;
  }
  // The flag is read at this moment; toggling it later does not touch an overlay that is already
  // enabled.
  canvas->SetActive(display_);
}
