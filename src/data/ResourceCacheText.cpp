/*
 * Downloads the text at asset_path and passes it to SetReady wrapped in a text asset, which
 * AssetText reads back.
 */
#include "data/ResourceCacheText.h"

#include "platform/core/log.h"
#include "platform/io/http.h"
#include "platform/scene/fields.h"

ZL_REGISTER(ResourceCacheText) {
  t.Base<ResourceCache>();
  t.Field("text", &ResourceCacheText::text);
}

const std::string* ResourceCacheText::AssetText() const {
  auto* text_asset = dynamic_cast<const zl::TextAsset*>(asset.get());
  return text_asset ? &text_asset->text() : nullptr;
}

zl::Routine ResourceCacheText::_StartReadFromNetwork() {
  int failed = 0;
  while (failed < kAttempts) {
    zl::HttpRequest request(asset_path);
    request.Send();
    // The lambda may hold the request by reference because the request lives in the routine's
    // frame until the wait ends.
    co_await zl::WaitUntil([&request] { return request.IsDone(); });
    if (request.IsSuccess()) {
      SetReady(zl::TextAsset::FromText(request.Body(), asset_path));
      co_return;
    }
    zl::Log::Error("request failed. " + request.Error());
    ++failed;
  }
  // This path runs no callback, so an owner learns of the failure through IsError.
  current_state = STATE::ERROR;
}
