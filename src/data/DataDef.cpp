/*
 * Turns the game data text into one DATA record. LoadData fetches the asset, has ReadDataFromAsset
 * parse it and reports ready only when both succeed.
 */
#include "data/DataDef.h"

#include "platform/core/log.h"
#include "platform/scene/fields.h"
#include "platform/scene/json_reader.h"

ZL_REGISTER(DataDef) { t.Base<ResourceCacheText>(); }

void DataDef::StartLoading() {
  asset_path = kAssetPath;
  StartRead();
}

bool DataDef::LoadData() {
  asset_path = kAssetPath;
  std::string error;
  zl::TextAssetPtr loaded = zl::Assets::LoadText(asset_path, &error);
  if (!loaded) {
    zl::Log::Error("game data: " + error);
    current_state = STATE::ERROR;
    return false;
  }
  // Stored before parsing because ReadDataFromAsset is handed no text and asks the cache for it.
  asset = loaded;
  if (!ReadDataFromAsset()) {
    current_state = STATE::ERROR;
    return false;
  }
  SetReady(loaded);
  return true;
}

bool DataDef::ReadDataFromAsset() {
  const std::string* text = AssetText();
  if (!text) {
    zl::Log::Error("game data \"" + asset_path + "\": no text has been loaded");
    return false;
  }
  auto read = zl::ReadJson<DATA>(*text, "game data \"" + asset_path + "\"");
  if (!read) {
    zl::Log::Error(read.error);
    return false;
  }
  // Replaced only after a successful parse, so a failed one leaves the earlier records.
  data = std::move(*read.value);
  return true;
}
