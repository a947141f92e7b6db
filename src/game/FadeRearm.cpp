/*
 * Resets the fade type on disable, so it is ready before the next showing.
 */
#include "game/FadeRearm.h"

#include "platform/scene/fields.h"
#include "ui/Fade.h"

ZL_REGISTER(FadeRearm) { t.Field("mode", &FadeRearm::mode); }

void FadeRearm::OnDisable() {
  if (auto* fade = GetComponent<Fade>()) fade->mode_ = static_cast<Fade::FADE_TYPE>(mode);
}
