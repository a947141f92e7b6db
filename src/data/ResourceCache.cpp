/*
 * Moves a cache through its loading states. The _StartRead routine polls an asynchronous load and
 * ends either in SetReady or in ERROR, whereas StartRead returns map sheets directly and leaves
 * the state at READING.
 */
#include "data/ResourceCache.h"

#include "platform/core/log.h"
#include "platform/scene/fields.h"

ZL_REGISTER(ResourceCache) { t.Field("asset_path", &ResourceCache::asset_path); }

bool ResourceCache::IsNetworkDownload() const {
  std::string_view path = asset_path;
  return path.starts_with("http://") || path.starts_with("https://");
}

BlockDataList ResourceCache::StartRead() {
  current_state = STATE::READING;
  return ReadPackagedMapSheets();
}

void ResourceCache::SetReady(zl::AssetPtr loaded) {
  // Asset and state are set before the callback runs, so a listener that asks IsReady gets true.
  asset = std::move(loaded);
  current_state = STATE::READY;
  if (callback_ready) callback_ready();
}

zl::Routine ResourceCache::_StartRead() {
  auto load = zl::Assets::LoadAsync(asset_path);
  while (!load->IsDone()) co_await zl::NextFrame{};
  zl::AssetPtr loaded = load->asset();
  if (!loaded) {
    // A load that yields nothing is a failure, not a ready asset.
    zl::Log::Error("ResourceCache: " + load->error());
    current_state = STATE::ERROR;
    co_return;
  }
  SetReady(std::move(loaded));
}

zl::Routine ResourceCache::_StartReadFromNetwork() { co_await zl::NextFrame{}; }
