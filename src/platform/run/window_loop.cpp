/*
 * Prepares a windowed run and hands it to PlayTurns, with helpers for screenshots, screen sizes
 * and fixed-step timing. RunWindow makes the screenshot folder first, then opens a window unless
 * given one, adds the renderer to the engine and starts the turns. A failure before that is logged
 * and becomes the return value: 2 for the folder, 3 for the window or renderer. The parsers and
 * size functions keep no state; ScreenshotTaker and FixedFrameClock carry theirs from call to
 * call.
 */
#include "platform/run/window_loop.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "platform/core/log.h"
#include "platform/render/bitmap.h"
#include "platform/render/renderer.h"
#include "platform/run/window_run.h"
#include "platform/window/window.h"

namespace zl {

ScreenshotTaker::ScreenshotTaker(std::filesystem::path dir, double every) : dir_(std::move(dir)), every_(every) {
  std::error_code ec;
  std::filesystem::create_directories(dir_, ec);
  if (ec || !std::filesystem::is_directory(dir_))
    throw std::runtime_error("cannot make the screenshot folder " + dir_.string() + (ec ? ": " + ec.message() : ""));
  // Also catches NaN. A step of zero or less would keep the loop in AfterFrame from ending.
  if (!(every_ > 0)) every_ = 1;
}

bool ScreenshotTaker::Due(const Engine& engine) const { return engine.frameTime() >= next_ - 1e-6; }

// With a step of 0.5 and a shot due at 1.0, a frame at 2.2 takes one shot and moves the next to
// 2.5. The due time moves on before writing, so a failed shot is not retried at once.
void ScreenshotTaker::AfterFrame(const Engine& engine, Renderer& renderer) {
  if (!Due(engine)) return;
  // The next shot is due a whole step later, however late this frame came.
  while (next_ <= engine.frameTime() + 1e-6) next_ += every_;
  char name[32];
  // Only written shots count, so a failed one leaves no gap in the numbering.
  std::snprintf(name, sizeof name, "shot_%04d.png", written_ + 1);
  std::string error;
  if (WritePng(renderer.ReadPixels(), dir_ / name, &error)) {
    ++written_;
  } else if (!failed_) {
    failed_ = true;
    Log::Error("screenshot not written: " + error);
  }
}

// Shrinks but never enlarges, keeping the shape: 1080x1920 on a 1920x1080 desktop is scaled by
// 0.50625 to 547x972. A desktop side of 0 sets no limit.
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

// The last number takes the rest of the text, so a surplus separator fails the digit check. `out`
// may be partly filled on failure.
bool ParseInts(const std::string& text, char sep, int count, int* out) {
  size_t pos = 0;
  for (int i = 0; i < count; ++i) {
    size_t end = i + 1 < count ? text.find(sep, pos) : text.size();
    // Six digits at most keep atoi within int.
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

// Cuts one side and never adds to the other: 1920x1080 becomes 810x1080, 400x1000 becomes 400x867.
std::pair<int, int> PortraitScreen(int width, int height) {
  constexpr double kNarrowest = 9.0 / 19.5, kWidest = 3.0 / 4.0;  // width over height
  width = std::max(1, width);
  height = std::max(1, height);
  const double aspect = static_cast<double>(width) / height;
  if (aspect > kWidest) return {std::max(1, static_cast<int>(std::lround(height * kWidest))), height};
  if (aspect < kNarrowest) return {width, std::max(1, static_cast<int>(std::lround(width / kNarrowest)))};
  return {width, height};
}

// The last step is shortened to land on `end`.
float FixedFrameDelta(double frame_time, double end) {
  return static_cast<float>(std::min(kFixedFrame, end - frame_time));
}

// Whole frames are paid out and the remainder carried over: 2.5 frames owed give 2 now and leave
// 0.5. Time beyond the cap is dropped, so a long stall is not caught up.
int FixedFrameClock::FramesDue(double real_dt) {
  owed_ = std::min(owed_ + std::max(real_dt, 0.0), kMaxFramesPerShow * kFixedFrame);
  // The tolerance counts a frame that rounding left just short; the clamp below then stops the
  // debt going negative.
  int due = static_cast<int>(std::floor(owed_ / kFixedFrame + 1e-6));
  owed_ = std::max(0.0, owed_ - due * kFixedFrame);
  return due;
}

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
    // Asked after the window is open, as SDL needs its video started. Zeros on failure leave the
    // size unlimited.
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
  PlayTurns(engine, o, std::move(window), *renderer, shots);
  return 0;
}

}  // namespace zl
