#pragma once
// The paused state on the screen: the last frame dimmed, "PAUSED" and how to play on, on a
// screen canvas above every other. The window loop shows it while game time stands still.
// How to play on is told as the player plays: a tap alone on a touch screen, a tap, P or Esc
// with keys and a mouse.
#include "platform/core/engine.h"
#include "platform/ui/text.h"

namespace zl {

class PauseOverlay {
 public:
  static constexpr const char* kNodeName = "PauseOverlay";
  static constexpr const char* kTitle = "PAUSED";
  static constexpr const char* kHint = "Tap, P or Esc to play on";
  static constexpr const char* kTouchHint = "Tap to play on";

  // Adds the overlay, hidden, as a root of the running scene; it outlives scene loads.
  PauseOverlay();
  // Takes it out of the scene again.
  ~PauseOverlay();
  PauseOverlay(const PauseOverlay&) = delete;
  PauseOverlay& operator=(const PauseOverlay&) = delete;

  void Show(bool shown);
  bool shown() const;
  // The player plays by touch (kTouchHint), or with keys and a mouse (kHint, at first).
  void SetTouch(bool touch);

 private:
  Ref<Node> root_;
  Ref<Text> hint_;
};

}  // namespace zl
