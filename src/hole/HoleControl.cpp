/*
 * Keeps one hole copied from a source node. Init looks up the nodes once, hiding the sources and
 * showing the clones; ClearAll runs it, destroys the old copies and has Create make a new one,
 * which SelfUpdate then drives.
 */
#include "hole/HoleControl.h"

#include "hole/HoleAction.h"
#include "platform/core/engine.h"
#include "platform/scene/fields.h"
#include "ui/GameUI.h"

ZL_REGISTER(HoleControl) {}

void HoleControl::Init() {
  if (isinit_) return;
  isinit_ = true;
  sources_ = node()->Find("Sources");
  clones_ = node()->Find("Clones");
  if (sources_) sources_->SetActive(false);
  if (clones_) clones_->SetActive(true);
  org_hole_ = sources_ ? sources_->Find("HoleObject") : nullptr;
  game_ui_ = nullptr;
  // Asked for once, so the view callback must be set before the first Init.
  if (view_callback_) game_ui_ = dynamic_cast<GameUI*>(view_callback_("GameUI"));
}

void HoleControl::ClearAll() {
  Init();
  if (clones_)
    for (int i = 0; i < clones_->childCount(); ++i) zl::Destroy(clones_->GetChild(i));
  clone_hole_ = nullptr;
  Create();
}

void HoleControl::Create() {
  if (!org_hole_ || !clones_) return;
  zl::Node* copy = zl::Instantiate(org_hole_.get(), clones_.get());
  copy->SetActive(true);
  clone_hole_ = copy->GetComponent<HoleAction>();
  if (clone_hole_) clone_hole_->Init();
}

void HoleControl::SelfUpdate() {
  if (isinit_ && clone_hole_) clone_hole_->SelfUpdate();
}
