#pragma once
// The game's window and its OpenGL context (SDL2), and the mouse as the finger.
//
// A window is either shown on the desktop, or offscreen for headless runs: then SDL's
// "offscreen" video driver gives an OpenGL context without any display (Mesa's llvmpipe
// renders it in software).
#include <SDL.h>

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/core/component.h"
#include "platform/core/engine.h"

namespace zl {

// Opening a window or its context failed; the message says why and what to try.
class WindowError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct WindowOptions {
  std::string title = "Zestlow";
  int width = 540;  // portrait by default
  int height = 960;
  bool resizable = true;
  bool offscreen = false;  // no display needed
};

class GlWindow {
 public:
  // Throws WindowError.
  static std::shared_ptr<GlWindow> Open(const WindowOptions& options);
  ~GlWindow();
  GlWindow(const GlWindow&) = delete;
  GlWindow& operator=(const GlWindow&) = delete;

  SDL_Window* sdl() const { return window_; }
  bool offscreen() const { return offscreen_; }
  // Size of the drawable area in pixels (larger than the window size on high-density screens).
  void DrawableSize(int& width, int& height) const;
  // Window coordinates to drawable pixels.
  float PixelScale() const;
  void MakeCurrent();
  void Swap();
  // Resizes the window (and so the drawable); used by --screen on the desktop.
  void SetSize(int width, int height);

 private:
  GlWindow() = default;
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  bool offscreen_ = false;
};

// The left mouse button as the finger. The window's event pump feeds it; the runner calls
// BeginFrame once before each engine frame. A press and a release that both happen between
// two frames still reach the game: the button reads as held for that one frame.
class MousePointer : public PointerSource {
 public:
  // `to_screen` maps SDL's window coordinates (from the top left) to screen pixels (from
  // the bottom left); other events than the mouse's are ignored.
  void HandleEvent(const SDL_Event& event, const std::function<Vec2(int x, int y)>& to_screen);
  void OnButton(bool down);
  void OnMove(Vec2 position_from_bottom_left);
  void BeginFrame();
  PointerState Read(double game_time) override;

 private:
  std::deque<bool> changes_;  // button changes not yet shown to the game
  bool presented_ = false;
  Vec2 position_;
};

}  // namespace zl
