#pragma once
// The game's window and its OpenGL context (SDL2), and the mouse or a touch screen's finger
// as the game's one finger.
//
// A window is either shown on the desktop, or offscreen for headless runs: then SDL's
// "offscreen" video driver gives an OpenGL context without any display (Mesa's llvmpipe
// renders it in software).
#include <SDL.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/engine.h"

namespace zl {

// Opening a window or its context failed; the message says why and what to try.
class WindowError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where a window sits on the desktop: its position and size in window coordinates, and
// whether it fills the screen.
struct WindowPlace {
  int x = 0, y = 0, width = 0, height = 0;
  bool fullscreen = false;
  bool operator==(const WindowPlace&) const = default;
};

struct WindowOptions {
  std::string title;
  int width = 540;  // portrait by default
  int height = 960;
  bool resizable = true;
  bool offscreen = false;  // no display needed
  bool vsync = true;       // a swap waits for the display's refresh
  // Where the window was last time; it opens there when that is still on a display.
  std::optional<WindowPlace> place;
  // Called once SDL's video has started, before the window is made: from then on other
  // threads may use SDL beside the opening. While it starts, SDL changes its hints and,
  // on X11, the C locale, which no other thread may read meanwhile.
  std::function<void()> on_video_started;
};

// A remembered place made to suit the displays (their usable areas): on the display that
// holds its centre, or in the middle of the first one when none does (its monitor is gone),
// cut to that display and moved whole onto it. Nothing for an empty size or no display.
std::optional<WindowPlace> PlaceOnDisplays(const WindowPlace& place, const std::vector<SDL_Rect>& displays);

// The game takes no text input, yet SDL's X11 driver opens an input method, which reads the
// locale's whole Compose table (a good part of opening the window). Unless the player chose
// a Compose file or an input method themselves (XCOMPOSEFILE, XMODIFIERS), this gives it an
// empty table. It changes the environment: call it before other threads start.
void SkipComposeTable();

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
  // Runs `compile` (which builds shader programs) in a short-lived OpenGL context that shares
  // its objects with the window's, then makes the window's context current again. Mesa keeps
  // the GLSL compiler's built-in functions (some 6 MB) for as long as a context that compiled
  // a shader lives; compiled aside, they are freed before the game's first frame. Where no
  // such context can be made, `compile` runs in the window's own.
  void CompileAside(const std::function<void()>& compile);
  void Swap();
  // Resizes the window (and so the drawable); used by --screen on the desktop.
  void SetSize(int width, int height);
  // Between a window and the whole screen (the desktop's resolution, no mode change).
  void ToggleFullscreen();
  bool fullscreen() const;
  // The place to remember: the window's own place, also while it fills the screen.
  WindowPlace Place() const;

 private:
  GlWindow() = default;
  WindowPlace WindowedPlace() const;
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  bool offscreen_ = false;
  WindowPlace windowed_;  // where the window was before it filled the screen
};

// The game's one finger: the left mouse button or one finger on a touch screen, whichever
// went down first; a second finger (or the mouse during a touch) is ignored until it lifts,
// and SDL's mouse events made up from touches are ignored too. The window's event pump feeds
// it; the runner calls BeginFrame once before each engine frame. A press and a release that
// both happen between two frames still reach the game: it reads as held for that one frame.
class WindowPointer : public PointerSource {
 public:
  // `to_screen` maps SDL's window coordinates (from the top left) to screen pixels (from
  // the bottom left); a finger's place, a fraction of the window, is scaled by
  // `window_size` first. Other events than the mouse's and the fingers' are ignored.
  void HandleEvent(const SDL_Event& event, const std::function<Vec2(float x, float y)>& to_screen, Vec2 window_size);
  void OnButton(bool down);
  void OnMove(Vec2 position_from_bottom_left);
  // Lets go of the finger at once (the game pauses); it must go down anew.
  void Release();
  void BeginFrame();
  PointerState Read(double game_time) override;

 private:
  enum class Holder { None, Mouse, Finger };
  std::deque<bool> changes_;  // button changes not yet shown to the game
  bool presented_ = false;
  Vec2 position_;
  Holder holder_ = Holder::None;
  SDL_FingerID finger_ = 0;
};

}  // namespace zl
