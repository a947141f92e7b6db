#pragma once
// What the run's summary tells about play: every part played and every purchase made.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class PlayReport {
 public:
  struct Part {
    std::string kind;                                     // "Hole" or "Sweep"
    float seconds;                                        // game time from the part's first step to its end
    float energy;                                         // collected (Hole) or drained (Sweep)
    int32_t tufts;                                        // tufts cut (Sweep)
    int32_t coins;                                        // coins at the end of the part
    std::vector<std::pair<std::string, int32_t>> levels;  // each upgrade's level by its key
    float mower_height = 0;                               // the highest the mower's base rose during the part (Sweep)
  };
  static void PartEnded(const Part& part);
  static void Purchased(const std::string& upgrade, int32_t level, int32_t price);
  // Every key of the persistent store with its value, for the summary at exit.
  static void StoreAtExit();
};
