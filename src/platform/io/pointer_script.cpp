/*
 * Turns a text of timed pointer events into the pointer's state at a given time. Parse() accepts
 * only events in time order, and Read() relies on that order: it replays them with a cursor that
 * moves forward with time and starts over when time goes back.
 */
#include "platform/io/pointer_script.h"

#include <sstream>

#include "platform/core/log.h"
#include "platform/scene/assets.h"

namespace zl {

std::optional<ScriptedPointer> ScriptedPointer::Parse(const std::string& text, const std::string& label,
                                                      std::string& error) {
  ScriptedPointer out;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  double last_time = 0;
  while (std::getline(in, line)) {
    // Blank and comment lines count too, so that errors name the line as it stands in the file.
    ++number;
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    std::istringstream fields(line);
    Event e;
    std::string kind;
    auto fail = [&](const std::string& what) {
      error = label + ":" + std::to_string(number) + ": " + what;
      return std::nullopt;
    };
    if (!(fields >> e.time)) return fail("expected a time in seconds");
    // Equal times are allowed. As last_time starts at 0, a negative first time is refused.
    if (e.time < last_time) return fail("times must not decrease");
    if (!(fields >> kind)) return fail("expected down, move or up");
    if (kind == "down" || kind == "move") {
      e.kind = kind == "down" ? Event::Kind::Down : Event::Kind::Move;
      if (!(fields >> e.position.x >> e.position.y)) return fail("expected x and y after \"" + kind + "\"");
    } else if (kind == "up") {
      e.kind = Event::Kind::Up;
    } else {
      return fail("unknown event " + Log::Quote(kind) + " (down, move or up)");
    }
    std::string extra;
    if (fields >> extra) return fail("unexpected " + Log::Quote(extra));
    last_time = e.time;
    out.events_.push_back(e);
  }
  return out;
}

std::optional<ScriptedPointer> ScriptedPointer::Load(const std::string& path, std::string& error) {
  std::string why;
  auto text = ReadFileText(path, kMaxReplayFileBytes, why);
  if (!text) {
    error = path + ": cannot read the replay file: " + why;
    return std::nullopt;
  }
  return Parse(*text, path, error);
}

PointerState ScriptedPointer::Read(double t) {
  if (t < read_at_) {  // back to the start
    next_ = 0;
    held_ = false;
    pos_ = {};
    pos_time_ = 0;
  }
  read_at_ = t;
  // The small tolerance lets a time that rounding left just below an event's still reach it.
  for (; next_ < events_.size() && events_[next_].time <= t + 1e-9; ++next_) {
    const Event& e = events_[next_];
    if (e.kind == Event::Kind::Up) {
      held_ = false;
    } else {
      // A move alone never presses: it keeps the held state and only changes the position.
      held_ = held_ || e.kind == Event::Kind::Down;
      pos_ = e.position;
    }
    // An up also restarts the clock for the next glide, though it leaves the position alone.
    pos_time_ = e.time;
  }
  PointerState s;
  s.held = held_;
  Vec2 pos = pos_;
  // A glide that is under way: interpolate toward the next move.
  if (next_ < events_.size()) {
    const Event& e = events_[next_];
    if (e.kind == Event::Kind::Move && e.time > pos_time_) {
      // With a down at time 1 and x 100, then a move at time 3 to x 300, time 1.5 gives u = 0.25
      // and x = 150. A coming down is not glided to; the position jumps there.
      float u = static_cast<float>((t - pos_time_) / (e.time - pos_time_));
      pos = pos + (e.position - pos) * u;
    }
  }
  Engine& engine = Engine::Current();
  // Script positions are in reference units, scaled here to the current screen size.
  s.position = {pos.x * engine.screenWidth() / kReferenceWidth, pos.y * engine.screenHeight() / kReferenceHeight};
  return s;
}

}  // namespace zl
