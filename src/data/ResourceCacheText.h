#pragma once
// A cache for texts fetched over HTTP or HTTPS: up to three attempts, then the text arrives
// wrapped in a text asset in `asset`.
#include <string>

#include "data/ResourceCache.h"

class ResourceCacheText : public ResourceCache {
  ZL_COMPONENT(ResourceCacheText)
 public:
  static constexpr int kAttempts = 3;

  std::string text;  // kept for the owner; the download does not write it

  zl::Routine _StartReadFromNetwork() override;

 protected:
  // The text of the loaded asset, or null when there is no text asset.
  const std::string* AssetText() const;
};
