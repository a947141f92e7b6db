/*
 * Keeps a static map from node name to the first component created under it, which later lookups
 * by name read.
 */
#include "common/GlobalObject.h"

#include "platform/core/engine.h"
#include "platform/scene/fields.h"

ZL_REGISTER(GlobalObject) {}

std::map<std::string, zl::Ref<GlobalObject>>& GlobalObject::instanceMap() {
  static std::map<std::string, zl::Ref<GlobalObject>> map;
  return map;
}

void GlobalObject::OnCreate() {
  const std::string& key = node()->name();
  auto& map = instanceMap();
  if (map.count(key)) {
    // Returning here leaves the first holder's entry alone and never marks the duplicate to
    // outlive its scene.
    zl::Destroy(node());
    return;
  }
  zl::KeepAcrossSceneLoads(node());
  map.emplace(key, zl::Ref<GlobalObject>(this));
}

GlobalObject* GlobalObject::GetInstance(const std::string& _name) {
  auto& map = instanceMap();
  auto it = map.find(_name);
  return it == map.end() ? nullptr : it->second.get();
}
