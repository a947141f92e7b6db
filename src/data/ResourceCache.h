#pragma once
// One loaded asset with its loading state, so that other code can ask whether it is ready,
// has failed or is on its way, and be told when it arrives. The owner starts one of the two
// routines on the cache: _StartRead for a packaged asset, _StartReadFromNetwork for a URL
// (IsNetworkDownload tells the two kinds of path apart).
#include <cstdint>
#include <string>
#include <string_view>

#include "map/MapSheet.h"
#include "platform/core/callback.h"
#include "platform/core/component.h"
#include "platform/core/routine.h"
#include "platform/scene/assets.h"

class ResourceCache : public zl::Component {
  ZL_COMPONENT(ResourceCache)
 public:
  enum class STATE : int32_t { NONE = 0, READING = 1, READY = 2, ERROR = 3 };

  std::string asset_path;  // a packaged asset's path, or a URL
  zl::Callback<> callback_ready = zl::kDoNothing;

  bool IsReady() const { return current_state == STATE::READY; }
  bool IsError() const { return current_state == STATE::ERROR; }
  STATE GetState() const { return current_state; }

  // Marks the cache as reading and hands back the map sheets of the packaged asset "output",
  // read at once. Starts no routine.
  virtual BlockDataList StartRead();
  // Loads the packaged asset at asset_path on a worker, polling once a frame.
  zl::Routine _StartRead();
  // Fetches asset_path over the network; here it only waits a frame.
  virtual zl::Routine _StartReadFromNetwork();

 protected:
  bool IsNetworkDownload() const;
  zl::AssetPtr GetAsset(std::string_view _name) const { return asset; }
  // Stores the asset, becomes READY and tells the owner.
  void SetReady(zl::AssetPtr loaded);

  zl::AssetPtr asset;
  STATE current_state = STATE::NONE;
};
