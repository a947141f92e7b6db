// Sheet books: the JSON of a book read into its records, then every sheet built.
#include "data/SimpleSheet.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto book = zl::ReadJson<IN_BOOK>(fuzz::Text(data, size), "fuzzed book");
  if (book) CreateSheets(*book.value);
  return 0;
}
