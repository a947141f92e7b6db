/*
 * Maps a stage number of unlimited growth onto the finite stage list.
 */
#include "data/DataDefRecords.h"

#include <algorithm>

#include "platform/core/log.h"

int32_t CalcStageIndexOf(const DATA& data, int32_t in_index) {
  const int32_t n = data.stage_list ? static_cast<int32_t>(data.stage_list->size()) : 0;
  int32_t loop = data.loop_stage_index;
  if (in_index < n) return in_index;
  if (n == 0) {
    zl::Log::Error("stage " + std::to_string(in_index) + " asked for, but no stages are defined; using stage 0");
    return 0;
  }
  if (loop < 0 || loop >= n) {
    // The clamp keeps n - loop at 1 or more, so the remainder below never divides by zero.
    int32_t fixed = std::clamp(loop, 0, n - 1);
    zl::Log::Error("loop_stage_index " + std::to_string(loop) + " is outside the " + std::to_string(n) +
                   " defined stages; repeating from stage " + std::to_string(fixed));
    loop = fixed;
  }
  // With 10 stages and loop 4, index 10 gives 4, 15 gives 9 and 16 gives 4 again.
  return loop + (in_index - n) % (n - loop);
}
