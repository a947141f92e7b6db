// Replay files (--script): parse, then read the pointer along the whole replay, scaled to a
// phone's screen.
#include <algorithm>

#include "fuzz_support.h"
#include "platform/io/pointer_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::World world;
  std::string error;
  auto script = zl::ScriptedPointer::Parse(fuzz::Text(data, size), "fuzzed replay", error);
  if (!script) return 0;
  const double end = std::min(script->EndTime(), 1e4);
  for (double t = 0; t <= end + 0.1; t += std::max(end / 64, 0.01)) script->Read(t);
  return 0;
}
