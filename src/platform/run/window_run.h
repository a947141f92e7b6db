#pragma once
// One run of the window loop (window_loop.h), turn by turn: the events, then a frame played
// or the paused scene shown. What calls the turns is the platform's: on the desktop a loop
// that waits for each frame's turn (window_loop_desktop.cpp), in the browser the page's
// display frames (window_loop_web.cpp).
#include <SDL.h>

#include <functional>
#include <memory>
#include <optional>

#include "platform/core/engine.h"
#include "platform/run/pause_overlay.h"
#include "platform/run/window_loop.h"
#include "platform/window/window.h"

namespace zl {

class Renderer;

class WindowRun {
 public:
  // The safe area of a screen of w x h pixels where --safe-area sets none (the page's, in the
  // browser); unset, the whole screen.
  using SafeAreaOf = std::function<Rect(int w, int h)>;

  WindowRun(Engine& engine, const WindowRunOptions& o, std::shared_ptr<GlWindow> window, Renderer& renderer,
            SafeAreaOf safe_area_of = nullptr);
  ~WindowRun();
  WindowRun(const WindowRun&) = delete;
  WindowRun& operator=(const WindowRun&) = delete;

  // One turn; false once the run is over (the window closed, its seconds played, a stop
  // signal).
  bool Turn(std::optional<ScreenshotTaker>& shots);
  // Waits until the next turn is due at the frame rate; a paused run waits a tenth of a
  // second, or until an event comes.
  void WaitForNextTurn() const;
  // Paused as by a lost focus (the browser's page was hidden).
  void Pause() { SetPaused(true); }
  // The player plays by touch: the pause says a tap plays on. A finger says so as it comes
  // down, a key or the mouse's button says otherwise.
  void SetTouch(bool touch) { overlay_.SetTouch(touch); }

 private:
  void HandleEvent(const SDL_Event& e);
  static bool IsTap(const SDL_Event& e);
  void SetPaused(bool paused);
  void FitScreen();
  Vec2 WindowSize() const;
  Vec2 ToScreen(float wx, float wy) const;
  bool PlayFrame(std::optional<ScreenshotTaker>& shots);
  void ShowPaused();
  void Present();
  int FrameRate() const;

  Engine& engine_;
  const WindowRunOptions& o_;
  std::shared_ptr<GlWindow> window_;
  Renderer& renderer_;
  SafeAreaOf safe_area_of_;
  WindowPointer pointer_;
  PauseOverlay overlay_;
  bool paused_ = false;
  bool quit_ = false;
  bool first_ = true;
  FixedFrameClock clock_;
  int screen_w_ = -1, screen_h_ = -1;
  const Uint64 freq_ = SDL_GetPerformanceFrequency();
  Uint64 last_ = 0;          // when the last frame began
  bool last_paused_ = true;  // the last turn showed the paused scene
};

// Plays the run's turns until it is over, as the platform calls them. On the desktop it then
// tells `on_close` and returns; in the browser it never comes back: the page calls the turns
// from then on, and the run and its options live as long as the page.
void PlayTurns(Engine& engine, const WindowRunOptions& o, std::shared_ptr<GlWindow> window, Renderer& renderer,
               std::optional<ScreenshotTaker>& shots);

}  // namespace zl
