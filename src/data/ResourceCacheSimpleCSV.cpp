/*
 * Fills the sheets in two steps: LoadBookFromAsset parses the cached JSON text into an IN_BOOK,
 * and LoadBook converts that through CreateSheets. LoadBook also works alone on a book built
 * elsewhere. Failures are logged with asset_path and return false.
 */
#include "data/ResourceCacheSimpleCSV.h"

#include "platform/core/log.h"
#include "platform/scene/fields.h"

ZL_REGISTER(ResourceCacheSimpleCSV) { t.Base<ResourceCacheText>(); }

bool ResourceCacheSimpleCSV::LoadBook(const IN_BOOK& book) {
  auto made = CreateSheets(book);
  if (!made) {
    zl::Log::Error("sheets of \"" + asset_path + "\": " + made.error);
    return false;
  }
  sheets = std::move(*made.value);
  return true;
}

bool ResourceCacheSimpleCSV::LoadBookFromAsset() {
  const std::string* text = AssetText();
  if (!text) {
    zl::Log::Error("sheets of \"" + asset_path + "\": no text has been loaded");
    return false;
  }
  auto book = zl::ReadJson<IN_BOOK>(*text, "sheets of \"" + asset_path + "\"");
  if (!book) {
    zl::Log::Error(book.error);
    return false;
  }
  return LoadBook(*book.value);
}
