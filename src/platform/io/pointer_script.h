#pragma once
// A replay of pointer events that a tester writes by hand. One event per line:
//
//   # time(s)  event  x     y      positions in reference pixels (1080 x 1920, from the
//   0.5        down   540   700    bottom left), scaled to the screen
//   1.5        move   540   1100   the pointer glides there from where it was at the last event
//   4.0        up
//
// Blank lines and everything after '#' are ignored. Times must not decrease. A replay file
// holds at most kMaxReplayFileBytes (some hours of events); reading it goes through it once.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace zl {

class ScriptedPointer : public PointerSource {
 public:
  struct Event {
    double time = 0;
    enum class Kind { Down, Move, Up } kind = Kind::Down;
    Vec2 position;  // reference pixels
  };
  // Reports the first malformed line in `error` ("replay.txt:3: ...") and returns nothing.
  static std::optional<ScriptedPointer> Parse(const std::string& text, const std::string& label, std::string& error);
  static std::optional<ScriptedPointer> Load(const std::string& path, std::string& error);

  PointerState Read(double game_time) override;
  const std::vector<Event>& events() const { return events_; }
  double EndTime() const { return events_.empty() ? 0 : events_.back().time; }

  static constexpr float kReferenceWidth = 1080, kReferenceHeight = 1920;
  static constexpr uintmax_t kMaxReplayFileBytes = 16u << 20;

 private:
  std::vector<Event> events_;
  // Where the last Read stood: the events before `next_` are behind it (game time only grows).
  size_t next_ = 0;
  bool held_ = false;
  Vec2 pos_;
  double pos_time_ = 0, read_at_ = 0;
};

}  // namespace zl
