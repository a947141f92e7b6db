#pragma once
// A text cache holding a book of simple table sheets. Its text is an IN_BOOK in JSON.
#include <vector>

#include "data/ResourceCacheText.h"
#include "data/SimpleSheet.h"

class ResourceCacheSimpleCSV : public ResourceCacheText {
  ZL_COMPONENT(ResourceCacheSimpleCSV)
 public:
  std::vector<SHEET> sheets;

  // Replaces `sheets` by the sheets of the book. A malformed row is logged, naming the sheet
  // and the row, and leaves `sheets` as it was.
  bool LoadBook(const IN_BOOK& book);
  // The same for the book in the loaded text asset.
  bool LoadBookFromAsset();
};
