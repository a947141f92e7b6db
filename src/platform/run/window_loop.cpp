#include "platform/run/window_loop.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <tuple>

#include "platform/core/log.h"
#include "platform/io/store.h"
#include "platform/render/bitmap.h"
#include "platform/render/renderer.h"
#include "platform/run/pause_overlay.h"
#include "platform/run/stop_signal.h"
#include "platform/window/window.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include "platform/run/web_page.h"
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace zl {

ScreenshotTaker::ScreenshotTaker(std::filesystem::path dir, double every) : dir_(std::move(dir)), every_(every) {
  std::error_code ec;
  std::filesystem::create_directories(dir_, ec);
  if (ec || !std::filesystem::is_directory(dir_))
    throw std::runtime_error("cannot make the screenshot folder " + dir_.string() + (ec ? ": " + ec.message() : ""));
  if (!(every_ > 0)) every_ = 1;
}

bool ScreenshotTaker::Due(const Engine& engine) const { return engine.frameTime() >= next_ - 1e-6; }

void ScreenshotTaker::AfterFrame(const Engine& engine, Renderer& renderer) {
  if (!Due(engine)) return;
  // The next shot is due a whole step later, however late this frame came.
  while (next_ <= engine.frameTime() + 1e-6) next_ += every_;
  char name[32];
  std::snprintf(name, sizeof name, "shot_%04d.png", written_ + 1);
  std::string error;
  if (WritePng(renderer.ReadPixels(), dir_ / name, &error)) {
    ++written_;
  } else if (!failed_) {
    failed_ = true;
    Log::Error("screenshot not written: " + error);
  }
}

std::pair<int, int> FitWindowSize(int width, int height, int desktop_w, int desktop_h) {
  if (width <= 0 || height <= 0) return {width, height};
  double scale = 1;
  if (desktop_w > 0) scale = std::min(scale, 0.9 * desktop_w / width);
  if (desktop_h > 0) scale = std::min(scale, 0.9 * desktop_h / height);
  return {std::max(1, static_cast<int>(std::lround(width * scale))),
          std::max(1, static_cast<int>(std::lround(height * scale)))};
}

Renderer& AddOffscreenRenderer(Engine& engine, int msaa_samples) {
  WindowOptions wo;
  wo.width = 64;
  wo.height = 64;
  wo.offscreen = true;
  wo.vsync = false;  // nothing is shown
  return engine.AddSystem<Renderer>(GlWindow::Open(wo), msaa_samples);
}

namespace {

bool ParseInts(const std::string& text, char sep, int count, int* out) {
  size_t pos = 0;
  for (int i = 0; i < count; ++i) {
    size_t end = i + 1 < count ? text.find(sep, pos) : text.size();
    if (end == std::string::npos || end == pos || end - pos > 6) return false;
    for (size_t k = pos; k < end; ++k)
      if (text[k] < '0' || text[k] > '9') return false;
    out[i] = std::atoi(text.substr(pos, end - pos).c_str());
    pos = end + 1;
  }
  return true;
}

}  // namespace

bool ParseScreenSize(const std::string& text, int& width, int& height) {
  int v[2];
  if (!ParseInts(text, 'x', 2, v) || v[0] <= 0 || v[1] <= 0 || v[0] > kMaxScreenSide || v[1] > kMaxScreenSide)
    return false;
  width = v[0];
  height = v[1];
  return true;
}

bool ParseSafeArea(const std::string& text, Rect& out) {
  int v[4];
  if (!ParseInts(text, ',', 4, v) || v[2] <= 0 || v[3] <= 0) return false;
  out = Rect(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]), static_cast<float>(v[3]));
  return true;
}

std::pair<int, int> PortraitScreen(int width, int height) {
  constexpr double kNarrowest = 9.0 / 19.5, kWidest = 3.0 / 4.0;  // width over height
  width = std::max(1, width);
  height = std::max(1, height);
  const double aspect = static_cast<double>(width) / height;
  if (aspect > kWidest) return {std::max(1, static_cast<int>(std::lround(height * kWidest))), height};
  if (aspect < kNarrowest) return {width, std::max(1, static_cast<int>(std::lround(width / kNarrowest)))};
  return {width, height};
}

float FixedFrameDelta(double frame_time, double end) {
  return static_cast<float>(std::min(kFixedFrame, end - frame_time));
}

int FixedFrameClock::FramesDue(double real_dt) {
  owed_ = std::min(owed_ + std::max(real_dt, 0.0), kMaxFramesPerShow * kFixedFrame);
  int due = static_cast<int>(std::floor(owed_ / kFixedFrame + 1e-6));
  owed_ = std::max(0.0, owed_ - due * kFixedFrame);
  return due;
}

namespace {

// One run of the window loop.
class WindowRun {
 public:
  WindowRun(Engine& engine, const WindowRunOptions& o, std::shared_ptr<GlWindow> window, Renderer& renderer)
      : engine_(engine), o_(o), window_(std::move(window)), renderer_(renderer) {
    if (o_.use_mouse) engine_.SetPointerSource(&pointer_);
  }
  ~WindowRun() {
    if (o_.use_mouse) engine_.SetPointerSource(nullptr);
  }

  void Loop(std::optional<ScreenshotTaker>& shots) {
    while (Turn(shots)) {
    }
    if (o_.on_close) o_.on_close(window_->Place());
  }

  // Paused as by a lost focus (the browser's page was hidden).
  void Pause() { SetPaused(true); }

  // One turn: the events, then a frame played or the paused scene shown; false once the run
  // is over.
  bool Turn(std::optional<ScreenshotTaker>& shots) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) HandleEvent(e);
    if (quit_ || StopSignal::Received()) return false;
    FitScreen();
    if (paused_) {
      ShowPaused();
      return true;
    }
    return !PlayFrame(shots);
  }

 private:
  void HandleEvent(const SDL_Event& e) {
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
        if (e.key.repeat) return;
        if (e.key.keysym.sym == SDLK_p || e.key.keysym.sym == SDLK_ESCAPE) SetPaused(!paused_);
        if (e.key.keysym.sym == SDLK_F11) window_->ToggleFullscreen();
        if (e.key.keysym.sym == SDLK_F1 && o_.on_developer_key) o_.on_developer_key();
        return;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_FINGERDOWN:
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

  static bool IsTap(const SDL_Event& e) {
    return e.type == SDL_FINGERDOWN ||
           (e.type == SDL_MOUSEBUTTONDOWN && e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT);
  }

  void SetPaused(bool paused) {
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
  void FitScreen() {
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
    if (o_.safe_area) engine_.SetSafeArea(*o_.safe_area);
#ifdef __EMSCRIPTEN__
    else
      engine_.SetSafeArea(PageSafeArea(*window_, w, h));
#endif
  }

  Vec2 WindowSize() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_->sdl(), &w, &h);
    return Vec2{static_cast<float>(w), static_cast<float>(h)};
  }

  // Window coordinates (top left) to screen pixels (bottom left), through where the frame
  // is shown in the drawable.
  Vec2 ToScreen(float wx, float wy) const {
    int dw = 0, dh = 0;
    window_->DrawableSize(dw, dh);
    float scale = window_->PixelScale();
    Vec2 d{wx * scale, dh - wy * scale};
    Rect r = renderer_.presentedRect();
    if (r.width <= 0 || r.height <= 0) return d;
    return Vec2{(d.x - r.x) * engine_.screenWidth() / r.width, (d.y - r.y) * engine_.screenHeight() / r.height};
  }

  // Plays the frame of the real time that passed (with fixed steps: the fixed frames that are
  // due) and shows it; true when the run has played its seconds or a stop signal came.
  bool PlayFrame(std::optional<ScreenshotTaker>& shots) {
    pointer_.BeginFrame();
    int fps = o_.fps > 0 ? o_.fps : engine_.targetFrameRate() > 0 ? engine_.targetFrameRate() : 60;
    Uint64 now = SDL_GetPerformanceCounter();
    double real_dt = first_ ? 1.0 / fps : static_cast<double>(now - last_) / freq_;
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
    if (ended()) return true;
#ifndef __EMSCRIPTEN__  // the browser calls each turn at the display's rate
    // Wait for the next frame's turn.
    double spent = static_cast<double>(SDL_GetPerformanceCounter() - now) / freq_;
    double wait = 1.0 / fps - spent;
    if (wait > 0.001) SDL_Delay(static_cast<Uint32>(wait * 1000));
#endif
    return false;
  }

  // The scene as it stood, under the overlay, a few times a second (a resize shows at once).
  void ShowPaused() {
    renderer_.Render();
    Present();
#ifndef __EMSCRIPTEN__
    SDL_WaitEventTimeout(nullptr, 100);
#endif
  }

  void Present() {
    renderer_.PresentToWindow();
    window_->Swap();
    if (o_.after_present) o_.after_present(paused_);
  }

  Engine& engine_;
  const WindowRunOptions& o_;
  std::shared_ptr<GlWindow> window_;
  Renderer& renderer_;
  WindowPointer pointer_;
  PauseOverlay overlay_;
  bool paused_ = false;
  bool quit_ = false;
  bool first_ = true;
  FixedFrameClock clock_;
  int screen_w_ = -1, screen_h_ = -1;
  const Uint64 freq_ = SDL_GetPerformanceFrequency();
  Uint64 last_ = 0;
};

#ifdef __EMSCRIPTEN__
WindowRun* g_page_run = nullptr;  // the browser's run, as long as the page
#endif

}  // namespace

#ifdef __EMSCRIPTEN__
// The page is being hidden (web/shell.html calls this before it stops the loop and saves the
// store to IndexedDB): the game pauses as on a lost focus and saves what it holds.
extern "C" EMSCRIPTEN_KEEPALIVE void zl_page_hidden() {
  if (g_page_run) g_page_run->Pause();
}
#endif

std::shared_ptr<GlWindow> OpenRunWindow(const WindowRunOptions& o, std::function<void()> video_started) {
  WindowOptions wo;
  wo.on_video_started = std::move(video_started);
  wo.title = o.title;
  wo.width = o.width;
  wo.height = o.height;
  wo.offscreen = o.offscreen;
  wo.vsync = o.vsync;
  wo.place = o.place;
  std::shared_ptr<GlWindow> window = GlWindow::Open(wo);
  if (o.screen) {
    SDL_DisplayMode desktop{};
    if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) desktop.w = desktop.h = 0;
    auto [w, h] = FitWindowSize(o.screen->first, o.screen->second, desktop.w, desktop.h);
    window->SetSize(w, h);
  }
  return window;
}

int RunWindow(Engine& engine, const WindowRunOptions& o, std::shared_ptr<GlWindow> window) {
  std::optional<ScreenshotTaker> shots;
  if (o.screenshots_dir) {
    try {
      shots.emplace(*o.screenshots_dir, o.screenshot_every);
    } catch (const std::exception& e) {
      Log::Error(e.what());
      return 2;
    }
  }
  Renderer* renderer = nullptr;
  try {
    if (!window) window = OpenRunWindow(o);
    renderer = &engine.AddSystem<Renderer>(window, o.msaa_samples);
    renderer->SetDrawsAtFrameEnd(false);  // the loop draws the frames it shows
    renderer->SetRenderScale(o.render_scale);
  } catch (const std::exception& e) {
    Log::Error(e.what());
    return 3;
  }
#ifdef __EMSCRIPTEN__
  // The browser calls one turn per display frame and never comes back here: the run and its
  // options live on the heap, as long as the page.
  if (shots) Log::Error("screenshots are not written in the browser; --screenshots is ignored");
  auto* run = new WindowRun(engine, *new WindowRunOptions(o), window, *renderer);
  g_page_run = run;
  emscripten_set_main_loop_arg(
      [](void* r) {
        std::optional<ScreenshotTaker> none;
        if (!static_cast<WindowRun*>(r)->Turn(none)) emscripten_cancel_main_loop();
        PageFrameShown();
      },
      run, 0, 1);
#endif
#ifdef __GLIBC__
  // What loading the scene and opening the window freed (the scene file's parse, the worker
  // threads' scratch) goes back to the system before the first frames, when the GL driver
  // takes the most.
  malloc_trim(0);
#endif
  WindowRun(engine, o, window, *renderer).Loop(shots);
  return 0;
}

}  // namespace zl
