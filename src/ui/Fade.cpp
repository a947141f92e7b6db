/*
 * Reads the mode only at activation, so mode_ must be set before the node is switched on.
 */
#include "ui/Fade.h"

#include "platform/core/log.h"
#include "platform/scene/fields.h"

ZL_REGISTER(Fade) {
  t.Field("mode_", &Fade::mode_);
  t.Field("is_debug_", &Fade::is_debug_);
  t.Method("EndAnim", &Fade::EndAnim);
}

void Fade::OnEnable() {
  // While no image is found under "Panel", each activation repeats this search and hides the node,
  // and mode_ is not acted on.
  if (!fade_) {
    zl::Node* panel = node()->Find("Panel");
    fade_ = panel ? panel->GetComponent<zl::Image>() : nullptr;
    animator_ = GetComponent<zl::Animator>();
    node()->SetActive(false);
    return;
  }
  if (mode_ == FADE_TYPE::NONE) return;
  if (!animator_) {
    zl::Log::Error("Fade " + node()->Path() + " has no Animator to play its fade");
    return;
  }
  animator_->SetInteger("anim_num", static_cast<int32_t>(mode_));
  is_end_ = false;
}

void Fade::EndAnim() {
  mode_ = FADE_TYPE::NONE;
  if (animator_) animator_->SetInteger("anim_num", 0);
  is_end_ = true;
  node()->SetActive(false);
}
