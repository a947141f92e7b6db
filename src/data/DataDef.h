#pragma once
// The game's data definitions: one DATA record read from the game data file "data_def_rel",
// and the mapping of any stage number onto the defined stages.
#include <cstdint>

#include "data/DataDefRecords.h"
#include "data/ResourceCacheText.h"

class DataDef : public ResourceCacheText {
  ZL_COMPONENT(DataDef)
 public:
  static constexpr const char* kAssetPath = "data_def_rel";

  DATA data;

  // Names "data_def_rel" in asset_path and marks the cache as reading (through StartRead,
  // which reads the map sheets and does not fill `data`).
  void StartLoading();
  // Loads the packaged "data_def_rel" now and fills `data` from it; on failure `data` keeps
  // what it held and the reason is logged.
  bool LoadData();
  // Fills `data` from the loaded text asset (after _StartRead or a download).
  bool ReadDataFromAsset();

  int32_t CalcStageIndex(int32_t in_index) const { return CalcStageIndexOf(data, in_index); }
};
