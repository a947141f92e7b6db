#include "platform/run/window_run.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "platform/io/store.h"
#include "platform/render/renderer.h"
#include "platform/run/stop_signal.h"

namespace zl {

WindowRun::WindowRun(Engine& engine, const WindowRunOptions& o, std::shared_ptr<GlWindow> window, Renderer& renderer,
                     SafeAreaOf safe_area_of)
    : engine_(engine), o_(o), window_(std::move(window)), renderer_(renderer), safe_area_of_(std::move(safe_area_of)) {
  if (o_.use_mouse) engine_.SetPointerSource(&pointer_);
}

WindowRun::~WindowRun() {
  if (o_.use_mouse) engine_.SetPointerSource(nullptr);
}

bool WindowRun::Turn(std::optional<ScreenshotTaker>& shots) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) HandleEvent(e);
  if (quit_ || StopSignal::Received()) return false;
  FitScreen();
  last_paused_ = paused_;
  if (paused_) {
    ShowPaused();
    return true;
  }
  return !PlayFrame(shots);
}

void WindowRun::WaitForNextTurn() const {
  if (last_paused_) {
    SDL_WaitEventTimeout(nullptr, 100);
    return;
  }
  double spent = static_cast<double>(SDL_GetPerformanceCounter() - last_) / freq_;
  double wait = 1.0 / FrameRate() - spent;
  if (wait > 0.001) SDL_Delay(static_cast<Uint32>(wait * 1000));
}

void WindowRun::HandleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      quit_ = true;
      return;
    case SDL_WINDOWEVENT:
      // The player left. A game the built-in player or a replay drives plays on: nobody
      // would be there to take it out of the pause.
      if (o_.use_mouse && (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
                           e.window.event == SDL_WINDOWEVENT_MINIMIZED || e.window.event == SDL_WINDOWEVENT_HIDDEN))
        SetPaused(true);
      return;
    case SDL_KEYDOWN:
      SetTouch(false);
      if (e.key.repeat) return;
      if (e.key.keysym.sym == SDLK_p || e.key.keysym.sym == SDLK_ESCAPE) SetPaused(!paused_);
      if (e.key.keysym.sym == SDLK_F11) window_->ToggleFullscreen();
      if (e.key.keysym.sym == SDLK_F1 && o_.on_developer_key) o_.on_developer_key();
      return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_FINGERDOWN:
      if (e.type == SDL_FINGERDOWN || e.button.which != SDL_TOUCH_MOUSEID) SetTouch(e.type == SDL_FINGERDOWN);
      // While paused a tap plays on, and goes no further.
      if (paused_ && IsTap(e)) {
        SetPaused(false);
        return;
      }
      break;
    default:
      break;
  }
  if (o_.use_mouse && !paused_)
    pointer_.HandleEvent(
        e, [this](float x, float y) { return ToScreen(x, y); }, WindowSize());
}

bool WindowRun::IsTap(const SDL_Event& e) {
  return e.type == SDL_FINGERDOWN ||
         (e.type == SDL_MOUSEBUTTONDOWN && e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT);
}

void WindowRun::SetPaused(bool paused) {
  if (paused == paused_) return;
  paused_ = paused;
  overlay_.Show(paused);
  if (paused) pointer_.Release();
  first_ = true;  // the time spent paused is no frame's time
  if (o_.on_pause) o_.on_pause(paused);
  engine_.NotifyApplicationPause(paused);
}

// The game's screen follows the window's drawable, in a portrait shape; a phone's screen
// (--screen) stays as it is.
void WindowRun::FitScreen() {
  int w = 0, h = 0;
  if (o_.screen) {
    std::tie(w, h) = *o_.screen;
  } else {
    window_->DrawableSize(w, h);
    std::tie(w, h) = PortraitScreen(w, h);
  }
  if (w == screen_w_ && h == screen_h_) return;
  screen_w_ = w;
  screen_h_ = h;
  engine_.SetScreen(std::max(1, w), std::max(1, h));
  if (o_.safe_area)
    engine_.SetSafeArea(*o_.safe_area);
  else if (safe_area_of_)
    engine_.SetSafeArea(safe_area_of_(w, h));
}

Vec2 WindowRun::WindowSize() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_->sdl(), &w, &h);
  return Vec2{static_cast<float>(w), static_cast<float>(h)};
}

// Window coordinates (top left) to screen pixels (bottom left), through where the frame
// is shown in the drawable.
Vec2 WindowRun::ToScreen(float wx, float wy) const {
  int dw = 0, dh = 0;
  window_->DrawableSize(dw, dh);
  float scale = window_->PixelScale();
  Vec2 d{wx * scale, dh - wy * scale};
  Rect r = renderer_.presentedRect();
  if (r.width <= 0 || r.height <= 0) return d;
  return Vec2{(d.x - r.x) * engine_.screenWidth() / r.width, (d.y - r.y) * engine_.screenHeight() / r.height};
}

int WindowRun::FrameRate() const {
  return o_.fps > 0 ? o_.fps : engine_.targetFrameRate() > 0 ? engine_.targetFrameRate() : 60;
}

// Plays the frame of the real time that passed (with fixed steps: the fixed frames that are
// due) and shows it; true when the run has played its seconds or a stop signal came.
bool WindowRun::PlayFrame(std::optional<ScreenshotTaker>& shots) {
  pointer_.BeginFrame();
  Uint64 now = SDL_GetPerformanceCounter();
  double real_dt = first_ ? 1.0 / FrameRate() : static_cast<double>(now - last_) / freq_;
  first_ = false;
  last_ = now;
  const double end = o_.seconds >= 0 ? o_.seconds : INFINITY;
  auto ended = [&] { return engine_.frameTime() >= end - 1e-9 || StopSignal::Received(); };
  // Only the frame that is shown is drawn (and one that a screenshot is due of): a turn
  // that plays several fixed frames to catch up draws the last of them alone.
  auto play = [&](float dt, bool shown) {
    // As headless, the store writes of one frame go to disk together, in one transaction.
    std::optional<Store::Batch> frame_writes;
    if (Store* store = Store::GetOrNull()) frame_writes.emplace(*store);
    if (o_.frame_observer) o_.frame_observer->BeginFrame();
    engine_.Frame(dt);
    if (o_.frame_observer) o_.frame_observer->EngineFrameDone();
    if (shown || ended() || (shots && shots->Due(engine_))) renderer_.Render();
    if (shots) shots->AfterFrame(engine_, renderer_);
    if (o_.after_frame) o_.after_frame();
  };
  if (o_.fixed_steps) {
    for (int due = clock_.FramesDue(real_dt); due > 0 && !ended(); --due)
      play(FixedFrameDelta(engine_.frameTime(), end), due == 1);
  } else {
    play(static_cast<float>(std::min(real_dt, end - engine_.frameTime())), true);
  }
  Present();
  if (o_.frame_observer) o_.frame_observer->EndFrame();
  return ended();
}

// The scene as it stood, under the overlay (a resize shows at once).
void WindowRun::ShowPaused() {
  renderer_.Render();
  Present();
}

void WindowRun::Present() {
  renderer_.PresentToWindow();
  window_->Swap();
  if (o_.after_present) o_.after_present(paused_);
}

}  // namespace zl
