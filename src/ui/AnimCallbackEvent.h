#pragma once
// Relays animation events to code: an integer event to this instance's callback, a text
// command to the one callback shared by every instance, and a request to hide its own node.
#include <cstdint>
#include <string>

#include "platform/core/callback.h"
#include "platform/core/component.h"

class AnimCallbackEvent : public zl::Component {
  ZL_COMPONENT(AnimCallbackEvent)
 public:
  // Receives CallEvent of this instance.
  zl::Callback<int32_t> callback = zl::kDoNothing;
  // Receives CallCommand of every instance; any owner may replace it.
  static inline zl::Callback<const std::string&> callback_cmd = zl::kDoNothing;

  void SetCallback(zl::Callback<int32_t> _callback) { callback = std::move(_callback); }
  void CallEvent(int32_t n);
  void CallCommand(const std::string& cmd);
  void CloseSelf();
};
