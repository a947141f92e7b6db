// The game's easing curves, offered to animation clips by name ("OutBack", "InOutSine", ...).
#include "Easing/Ease.h"
#include "platform/anim/controller.h"

namespace {

// The position in this list is the `Easing::EaseType` value that the name stands for, so the order
// must follow the enumeration: "OutBack" is entry 26 and registers type 26.
const char* const kCurveNames[] = {
    "Linear",       "InSine",     "OutSine",   "InOutSine", "InQuad",     "OutQuad",   "InOutQuad",  "InCubic",
    "OutCubic",     "InOutCubic", "InQuart",   "OutQuart",  "InOutQuart", "InQuint",   "OutQuint",   "InOutQuint",
    "InExpo",       "OutExpo",    "InOutExpo", "InCirc",    "OutCirc",    "InOutCirc", "InElastic",  "OutElastic",
    "InOutElastic", "InBack",     "OutBack",   "InOutBack", "InBounce",   "OutBounce", "InOutBounce"};

// Initialising this constant runs the registration; the value itself carries no information.
const bool kRegistered = [] {
  for (int i = 0; i < static_cast<int>(std::size(kCurveNames)); ++i) {
    auto type = static_cast<Easing::EaseType>(i);
    // The lambda copies `type`, so each name keeps its own curve, evaluated from 0 to 1.
    zl::AnimEasing::Register(kCurveNames[i], [type](float u) { return Easing::Ease::Eval(type, u, 0.0f, 1.0f); });
  }
  return true;
}();

}  // namespace
