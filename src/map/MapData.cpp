/*
 * Turns the raw sheet data, from the packaged asset or handed in by a caller, into SheetInfo
 * objects found by name. Both entry points end in Setting, which rebuilds the name list and the
 * map together.
 */
#include "map/MapData.h"

#include "platform/core/log.h"
#include "platform/scene/fields.h"

ZL_REGISTER(MapData) {}

void MapData::StartLoading() { Load(ReadPackagedMapSheets()); }

void MapData::Load(BlockDataList block_datas) {
  block_datas_ = std::move(block_datas);
  Setting();
}

void MapData::Setting() {
  sheet_names_.clear();
  sheet_list_.clear();
  for (const BlockData& block : block_datas_.block_data) {
    if (sheet_list_.count(block.name)) {
      zl::Log::Error("map sheets: the sheet name \"" + block.name +
                     "\" is repeated; the first sheet of that name is kept");
      continue;
    }
    std::vector<std::string> problems;
    // Each sheet is shared and const, so clearing the map on a later load leaves a holder's copy
    // intact. Cells left out are logged, but the sheet itself is kept.
    auto sheet = std::make_shared<const SheetInfo>(SheetInfo::FromBlockData(block, &problems));
    for (const std::string& p : problems) zl::Log::Error("map sheets: " + p);
    sheet_names_.push_back(block.name);
    sheet_list_.emplace(block.name, std::move(sheet));
  }
}

std::shared_ptr<const SheetInfo> MapData::GetSheetInfo(const std::string& sheet_name) const {
  auto it = sheet_list_.find(sheet_name);
  if (it == sheet_list_.end()) {
    zl::Log::Error("map sheets: no sheet named \"" + sheet_name + "\" is loaded");
    return nullptr;
  }
  return it->second;
}
