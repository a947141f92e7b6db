#include "platform/run/window_loop.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "platform/render/bitmap.h"
#include "platform/core/log.h"
#include "platform/render/renderer.h"
#include "platform/run/frame_profile.h"
#include "platform/window/window.h"

namespace zl {

ScreenshotTaker::ScreenshotTaker(std::filesystem::path dir, double every) : dir_(std::move(dir)), every_(every) {
  std::error_code ec;
  std::filesystem::create_directories(dir_, ec);
  if (ec || !std::filesystem::is_directory(dir_))
    throw std::runtime_error("cannot make the screenshot folder " + dir_.string() + (ec ? ": " + ec.message() : ""));
  if (!(every_ > 0)) every_ = 1;
}

void ScreenshotTaker::AfterFrame(const Engine& engine, Renderer& renderer) {
  if (engine.frameTime() < next_ - 1e-6) return;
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
  return {std::max(1, static_cast<int>(std::lround(width * scale))), std::max(1, static_cast<int>(std::lround(height * scale)))};
}

Renderer& AddOffscreenRenderer(Engine& engine, int msaa_samples) {
  WindowOptions wo;
  wo.width = 64;
  wo.height = 64;
  wo.offscreen = true;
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
  if (!ParseInts(text, 'x', 2, v) || v[0] <= 0 || v[1] <= 0 || v[0] > 16384 || v[1] > 16384) return false;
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

int RunWindow(Engine& engine, const WindowRunOptions& o) {
  std::optional<ScreenshotTaker> shots;
  if (o.screenshots_dir) {
    try {
      shots.emplace(*o.screenshots_dir, o.screenshot_every);
    } catch (const std::exception& e) {
      Log::Error(e.what());
      return 2;
    }
  }
  std::shared_ptr<GlWindow> window;
  Renderer* renderer = nullptr;
  try {
    WindowOptions wo;
    wo.width = o.width;
    wo.height = o.height;
    wo.offscreen = o.offscreen;
    window = GlWindow::Open(wo);
    if (o.screen) {
      SDL_DisplayMode desktop{};
      if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) desktop.w = desktop.h = 0;
      auto [w, h] = FitWindowSize(o.screen->first, o.screen->second, desktop.w, desktop.h);
      window->SetSize(w, h);
    }
    renderer = &engine.AddSystem<Renderer>(window, o.msaa_samples);
  } catch (const std::exception& e) {
    Log::Error(e.what());
    return 3;
  }

  MousePointer mouse;
  if (o.use_mouse) engine.SetPointerSource(&mouse);
  int screen_w = -1, screen_h = -1;
  auto fit_screen = [&] {
    int w = 0, h = 0;
    if (o.screen)
      w = o.screen->first, h = o.screen->second;
    else
      window->DrawableSize(w, h);
    if (w == screen_w && h == screen_h) return;
    screen_w = w;
    screen_h = h;
    engine.SetScreen(std::max(1, w), std::max(1, h));
    if (o.safe_area) engine.SetSafeArea(*o.safe_area);
  };
  // Window coordinates (top left) to screen pixels (bottom left), through where the frame
  // is shown in the drawable.
  auto to_screen = [&](int wx, int wy) {
    int dw = 0, dh = 0;
    window->DrawableSize(dw, dh);
    float scale = window->PixelScale();
    Vec2 d{wx * scale, dh - wy * scale};
    Rect r = renderer->presentedRect();
    if (r.width <= 0 || r.height <= 0) return d;
    return Vec2{(d.x - r.x) * engine.screenWidth() / r.width, (d.y - r.y) * engine.screenHeight() / r.height};
  };

  const Uint64 freq = SDL_GetPerformanceFrequency();
  Uint64 last = SDL_GetPerformanceCounter();
  bool quit = false;
  bool first = true;
  while (!quit) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_QUIT) quit = true;
      if (e.type == SDL_KEYDOWN && !e.key.repeat && e.key.keysym.sym == SDLK_F1 && o.on_developer_key)
        o.on_developer_key();
      if (o.use_mouse) mouse.HandleEvent(e, to_screen);
    }
    if (quit) break;
    fit_screen();
    mouse.BeginFrame();
    int fps = engine.targetFrameRate() > 0 ? engine.targetFrameRate() : 60;
    Uint64 now = SDL_GetPerformanceCounter();
    float dt = first ? 1.0f / fps : static_cast<float>(static_cast<double>(now - last) / freq);
    first = false;
    last = now;
    if (o.seconds >= 0) dt = static_cast<float>(std::min<double>(dt, o.seconds - engine.frameTime()));
    if (o.profile) o.profile->BeginFrame();
    engine.Frame(dt);
    if (o.profile) o.profile->EngineFrameDone();
    if (shots) shots->AfterFrame(engine, *renderer);
    if (o.after_frame) o.after_frame();
    renderer->PresentToWindow();
    window->Swap();
    if (o.profile) o.profile->EndFrame();
    if (o.seconds >= 0 && engine.frameTime() >= o.seconds - 1e-9) break;
    // Wait for the next frame's turn.
    double spent = static_cast<double>(SDL_GetPerformanceCounter() - now) / freq;
    double wait = 1.0 / fps - spent;
    if (wait > 0.001) SDL_Delay(static_cast<Uint32>(wait * 1000));
  }
  if (o.use_mouse) engine.SetPointerSource(nullptr);
  return 0;
}

}  // namespace zl
