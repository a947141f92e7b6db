// CSV rows of the simple sheets: split a row, then split every cell at its hyphen.
#include "data/SimpleSheet.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto cells = SplitCsvRow(fuzz::Text(data, size));
  if (!cells) return 0;
  for (const std::string& cell : *cells.value) SHEET_CELL::CreateCell(cell);
  return 0;
}
