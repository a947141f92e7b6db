#pragma once
// A process-wide registry of named nodes that survive scene loads ("SystemCore" holds the
// map data). The first node registered under a name stays; a later one is destroyed.
#include <map>
#include <string>

#include "platform/core/component.h"
#include "platform/core/object.h"

class GlobalObject : public zl::Component {
  ZL_COMPONENT(GlobalObject)
 public:
  void OnCreate() override;
  // The component registered under `_name` (exact, case-sensitive), or null.
  static GlobalObject* GetInstance(const std::string& _name);
  static std::map<std::string, zl::Ref<GlobalObject>>& instanceMap();
  // Forgets every registration; for a fresh world in tests.
  static void ClearRegistry() { instanceMap().clear(); }
};
