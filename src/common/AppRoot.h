#pragma once
// The application root as the roots and screens below it know it: the component that their
// scene data names (`app_` of GameMain and of the debug overlay) and that nothing below calls.
// App is the one such component; stage commands reach it through callbacks instead.
#include "platform/core/component.h"

class AppRoot : public zl::Component {
 public:
  // The name scene data errors give for a reference that finds no application root.
  static constexpr const char* kComponentName = "App";
};
