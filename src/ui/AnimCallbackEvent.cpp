#include "ui/AnimCallbackEvent.h"

#include "platform/scene/fields.h"

ZL_REGISTER(AnimCallbackEvent) {
  t.Method("CallEvent", &AnimCallbackEvent::CallEvent);
  t.Method("CallCommand", &AnimCallbackEvent::CallCommand);
  t.Method("CloseSelf", &AnimCallbackEvent::CloseSelf);
}

// An owner that set an empty callback gets the do-nothing behaviour, not a crash.
void AnimCallbackEvent::CallEvent(int32_t n) {
  if (callback) callback(n);
}

void AnimCallbackEvent::CallCommand(const std::string& cmd) {
  if (callback_cmd) callback_cmd(cmd);
}

void AnimCallbackEvent::CloseSelf() { node()->SetActive(false); }
