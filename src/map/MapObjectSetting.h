#pragma once
// Which object template each cell text of a course sheet places.
#include <string>
#include <utility>
#include <vector>

#include "platform/core/component.h"

class MapObjectSetting : public zl::Component {
  ZL_COMPONENT(MapObjectSetting)
 public:
  // (cell text, template name), in insertion order.
  using ObjNameMap = std::vector<std::pair<std::string, std::string>>;

  void Init();
  const ObjNameMap& GetObjNameMap() const { return obj_name_map_; }

 private:
  ObjNameMap obj_name_map_;
};
