/*
 * Fills the ordered table from cell text to template name afresh.
 */
#include "map/MapObjectSetting.h"

#include "platform/scene/fields.h"

ZL_REGISTER(MapObjectSetting) {}

void MapObjectSetting::Init() {
  obj_name_map_.clear();
  obj_name_map_.emplace_back("箱", "Block");
  obj_name_map_.emplace_back("支柱", "Strut");
}
