#pragma once
// What the browser build's window loop takes from the page (web/shell.html): the phone's
// safe area, whether it is played by touch, and the mark of the first frame shown.
#include "platform/core/math.h"

namespace zl {

class GlWindow;

// The page's safe area (CSS env(safe-area-inset-*), read by the page into Module.zlSafeArea)
// in pixels of the game's screen of `screen_w` x `screen_h`, shown fitted into the window's
// drawable, from the bottom left.
Rect PageSafeArea(const GlWindow& window, int screen_w, int screen_h);

// Whether the device's main pointer is a finger (CSS pointer: coarse): a phone or a tablet.
bool PagePlayedByTouch();

// Tells the page that a frame was shown (Module.zlFirstFrameMs, once).
void PageFrameShown();

}  // namespace zl
