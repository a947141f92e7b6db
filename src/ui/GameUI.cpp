/*
 * Looks the screen's parts up by path below its own node. Init has to run before
 * VisibleChildByName, which works on the container that Init stores, while the two visibility
 * switches search anew on each call and need no set-up.
 */
#include "ui/GameUI.h"

#include "platform/scene/fields.h"
#include "ui/ScreenNodes.h"

ZL_REGISTER(GameUI) {}

void GameUI::Init() {
  if (IsSetuped()) return;
  SetupUI();
  size_ = screen_nodes::FindOrReport(node(), "UI/Canvas/Size");
}

void GameUI::SetVisibleUI(bool active) { screen_nodes::SetActiveAt(node(), "UI", active); }

void GameUI::SetVisibleWaitScreen(bool active) {
  screen_nodes::SetActiveAt(node(), "UI/CanvasFront/Size/WaitScreen", active);
}

zl::Node* GameUI::VisibleChildByName(const std::string& child_name) {
  zl::Node* size = size_.get();
  if (!size) {
    zl::Log::Error("GameUI " + node()->Path() + ": VisibleChildByName before Init found \"UI/Canvas/Size\"");
    return nullptr;
  }
  // Everything is hidden before the lookup, so an unknown name leaves no group showing and a
  // repeated name simply shows its group again.
  for (int i = 0; i < size->childCount(); ++i) size->GetChild(i)->SetActive(false);
  zl::Node* child = size->Find(child_name);
  if (!child) return nullptr;
  child->SetActive(true);
  return child;
}

void GameUI::LockButton::UpdateView() {
  bool permit = PermitUnLock ? PermitUnLock() : true;
  if (zl::Button* on = btn_on_.get()) on->node()->SetActive(permit);
  if (zl::Button* off = btn_off_.get()) off->node()->SetActive(!permit);
}
