#pragma once
// Debug overlay of GameMain's view. This first version only hides itself when its root clears;
// the overlay screen (panels, buttons, display switch) replaces it.
#include "platform/component.h"

class DebugUI : public zl::Component {
  ZL_COMPONENT(DebugUI)
 public:
  void ClearAll() { node()->SetActive(false); }
};
