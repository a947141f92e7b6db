// Game data ("data_def_rel"): the records read from JSON, then stage numbers mapped onto them.
#include "data/DataDefRecords.h"
#include "fuzz_support.h"
#include "platform/scene/json_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Quiet();
  auto read = zl::ReadJson<DATA>(fuzz::Text(data, size), "fuzzed game data");
  if (!read) return 0;
  for (int32_t stage : {0, 1, 7, 1000, 2147483647}) CalcStageIndexOf(*read.value, stage);
  return 0;
}
