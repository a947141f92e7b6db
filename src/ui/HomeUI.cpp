/*
 * Init stores the three anchor areas once, and until then their getters return null; the
 * visibility switches look their node up on each call.
 */
#include "ui/HomeUI.h"

#include "platform/scene/fields.h"
#include "ui/ScreenNodes.h"

ZL_REGISTER(HomeUI) {}

void HomeUI::SetCallBack(zl::Callback<const std::string&> func) {
  // An empty callback is replaced by the do-nothing one, so `callback_` can be called without a
  // check.
  callback_ = func ? std::move(func) : zl::Callback<const std::string&>(zl::kDoNothing);
}

void HomeUI::Init() {
  if (IsSetuped()) return;
  SetupUI();
  ui_center_ = screen_nodes::FindOrReport(node(), "UI/Canvas/Size/Center");
  ui_right_ = screen_nodes::FindOrReport(node(), "UI/Canvas/Size/Right");
  ui_left_ = screen_nodes::FindOrReport(node(), "UI/Canvas/Size/Left");
}

void HomeUI::SetVisibleUI(bool active) { screen_nodes::SetActiveAt(node(), "UI", active); }

void HomeUI::SetVisibleWaitScreen(bool active) {
  screen_nodes::SetActiveAt(node(), "UI/CanvasFront/Size/WaitScreen", active);
}
