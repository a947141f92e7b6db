#pragma once
// The course sheets read from the packaged asset "output", with lookups by sheet name.
// The course builder finds it on the child "MapData" of the global object "SystemCore".
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "map/MapSheet.h"
#include "platform/core/component.h"

class MapData : public zl::Component {
  ZL_COMPONENT(MapData)
 public:
  // Reads "output" at once and rebuilds every sheet.
  void StartLoading();
  // The same from sheets in memory (a download, or a test's own sheets).
  void Load(BlockDataList block_datas);

  const std::vector<std::string>& GetSheetNames() const { return sheet_names_; }
  // The sheet stored under `sheet_name`; null, with an error line, when no such sheet is
  // loaded. A sheet handed out stays valid after the next load.
  std::shared_ptr<const SheetInfo> GetSheetInfo(const std::string& sheet_name) const;

 private:
  void Setting();

  BlockDataList block_datas_;
  std::vector<std::string> sheet_names_;
  std::map<std::string, std::shared_ptr<const SheetInfo>> sheet_list_;
};
