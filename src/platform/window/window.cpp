/*
 * Opens an SDL window with an OpenGL context, tracks its place in and out of full screen, and
 * turns mouse and touch events into one pointer state. Open starts SDL's video, picks a place on
 * the displays, then creates the window and its context; the destructor takes these down in
 * reverse. HandleEvent queues button changes, BeginFrame presents at most one of them, and Read
 * reports it together with the position. BeginFrame therefore has to run once per frame, before
 * the game reads the pointer.
 */
#include "platform/window/window.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/core/platform.h"

namespace zl {

std::optional<WindowPlace> PlaceOnDisplays(const WindowPlace& place, const std::vector<SDL_Rect>& displays) {
  if (place.width <= 0 || place.height <= 0 || displays.empty()) return std::nullopt;
  // The size is cut down before the position is clamped; otherwise a window larger than the
  // display would give clamp an upper bound below its lower one, which is undefined.
  auto fit = [](WindowPlace p, const SDL_Rect& d) {
    p.width = std::min(p.width, d.w);
    p.height = std::min(p.height, d.h);
    p.x = std::clamp(p.x, d.x, d.x + d.w - p.width);
    p.y = std::clamp(p.y, d.y, d.y + d.h - p.height);
    return p;
  };
  // The centre decides which display owns the window. At x 1600 with width 800 the centre is 2000,
  // so of two displays meeting at 1920 the right one is chosen and x is moved to 1920.
  const int cx = place.x + place.width / 2, cy = place.y + place.height / 2;
  for (const SDL_Rect& d : displays)
    if (cx >= d.x && cx < d.x + d.w && cy >= d.y && cy < d.y + d.h) return fit(place, d);
  // Its monitor is gone: the middle of the first display.
  const SDL_Rect& first = displays.front();
  WindowPlace centred = place;
  centred.x = first.x + (first.w - place.width) / 2;
  centred.y = first.y + (first.h - place.height) / 2;
  // Centring an oversized window gives a position off the display: width 1000 on 800 starts at
  // -100. The fit then cuts the width to 800 and moves x to 0.
  return fit(centred, first);
}

namespace {

std::vector<SDL_Rect> UsableDisplayAreas() {
  std::vector<SDL_Rect> areas;
  for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
    SDL_Rect r{};
    // The usable area leaves out desktop bars and docks; the full bounds stand in when it cannot
    // be had. With neither, the display is skipped, and an empty list makes PlaceOnDisplays return
    // nothing.
    if (SDL_GetDisplayUsableBounds(i, &r) == 0 || SDL_GetDisplayBounds(i, &r) == 0) areas.push_back(r);
  }
  return areas;
}

// A second context sharing the current one's objects, current from here on; null when the
// driver cannot make one.
SDL_GLContext OpenSharedContext(SDL_Window* window) {
  SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
  SDL_GLContext context = SDL_GL_CreateContext(window);
  // SDL keeps this attribute for every later context, so it is put back at once. Creating the
  // context also makes it current.
  SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
  return context;
}

}  // namespace

void SkipComposeTable() {
  // Xlib reads its compose table from the file named by XCOMPOSEFILE, so /dev/null gives it an
  // empty one. Either variable being set already leaves the user's input setup alone. The call
  // only helps before Xlib opens its input method.
  if (!SDL_getenv("XCOMPOSEFILE") && !SDL_getenv("XMODIFIERS")) SDL_setenv("XCOMPOSEFILE", "/dev/null", 0);
}

std::shared_ptr<GlWindow> GlWindow::Open(const WindowOptions& options) {
  // The hint must come before the video subsystem starts, as the driver is chosen there.
  if (options.offscreen) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    throw WindowError(std::string("cannot start SDL's video: ") + SDL_GetError() +
                      (options.offscreen ? "" : " (without a display, run with --headless or under xvfb-run)"));
  }
  // Without a display SDL quietly falls back to its offscreen driver; a window that nobody
  // can see is a mistake unless the offscreen driver was asked for.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (!options.offscreen && driver && std::string(driver) == "offscreen" &&
      !(asked && std::string(asked) == "offscreen")) {
    // No GlWindow exists yet to do this in its destructor, so the subsystem is closed by hand.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw WindowError("there is no display to open the game window on (run with --headless, or under xvfb-run)");
  }
  if (options.on_video_started) options.on_video_started();
  // From here on the object owns the video subsystem, so a throw further down cleans up through
  // the destructor, whatever has been created by then.
  std::shared_ptr<GlWindow> w(new GlWindow());
  w->offscreen_ = options.offscreen;
#ifdef ZL_GLES
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
#else
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
#endif
  // Context attributes, including buffer depths, have to be set before the window is created,
  // because SDL uses them to choose its pixel format.
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);  // the hole shows only where its floor marked it
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  flags |= options.offscreen ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  if (options.resizable && !options.offscreen) flags |= SDL_WINDOW_RESIZABLE;
  int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED, width = options.width, height = options.height;
  // No saved place, or one that cannot be used, leaves the window centred at the requested size.
  std::optional<WindowPlace> place =
      options.place ? PlaceOnDisplays(*options.place, UsableDisplayAreas()) : std::nullopt;
  if (place) x = place->x, y = place->y, width = place->width, height = place->height;
  w->window_ = SDL_CreateWindow(options.title.c_str(), x, y, width, height, flags);
  if (!w->window_) throw WindowError(std::string("cannot open the game window: ") + SDL_GetError());
  w->context_ = SDL_GL_CreateContext(w->window_);
  if (!w->context_) {
    throw WindowError(std::string("cannot create an OpenGL 3.3 context: ") + SDL_GetError() +
                      " (Mesa's libgl1-mesa-dri provides one in software)");
  }
  SDL_GL_MakeCurrent(w->window_, w->context_);
  // The runner caps the frame rate; vsync also keeps a frame from tearing on the display.
  if (SDL_GL_SetSwapInterval(options.vsync ? 1 : 0) != 0 && options.vsync)
    Log::Info(std::string("window: no vsync on this display (") + SDL_GetError() + "); the frame cap paces frames");
  // Recorded before any switch to full screen, so there is a windowed place to go back to from the
  // start.
  w->windowed_ = w->WindowedPlace();
  if (place && place->fullscreen) w->ToggleFullscreen();
  return w;
}

GlWindow::~GlWindow() {
  // The context goes before its window and the subsystem last. The null checks serve an Open that
  // threw halfway.
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void GlWindow::DrawableSize(int& width, int& height) const { SDL_GL_GetDrawableSize(window_, &width, &height); }

float GlWindow::PixelScale() const {
  int ww = 0, wh = 0, dw = 0, dh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  SDL_GL_GetDrawableSize(window_, &dw, &dh);
  // Drawable pixels per window unit, taken from the widths: 2560 over 1280 gives 2. A width of
  // zero gives 1 instead of a division by zero.
  return ww > 0 ? static_cast<float>(dw) / static_cast<float>(ww) : 1.0f;
}

void GlWindow::MakeCurrent() { SDL_GL_MakeCurrent(window_, context_); }

void GlWindow::CompileAside(const std::function<void()>& compile) {
  // Sharing refers to whichever context is current, so the window's own has to be current when the
  // second one is made.
  MakeCurrent();
  SDL_GLContext aside = kInBrowser ? nullptr : OpenSharedContext(window_);  // a browser's canvas has one context
  if (!aside) {
    // Without a second context the work is done in the window's own, so compile runs exactly once
    // either way.
    MakeCurrent();
    compile();
    return;
  }
  // Runs on success and on an exception alike, so the caller gets the window's context back
  // current. Switching comes before deleting, so the context being deleted is no longer the
  // current one.
  auto back = [&] {
    MakeCurrent();  // flushes the aside context: its programs are whole for the window's
    SDL_GL_DeleteContext(aside);
  };
  try {
    compile();
  } catch (...) {
    back();
    throw;
  }
  back();
}
void GlWindow::Swap() { SDL_GL_SwapWindow(window_); }
void GlWindow::SetSize(int width, int height) { SDL_SetWindowSize(window_, width, height); }

// The desktop flag contains the plain full-screen bit, so testing for any shared bit recognises
// both modes.
bool GlWindow::fullscreen() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; }

WindowPlace GlWindow::WindowedPlace() const {
  WindowPlace p;
  SDL_GetWindowPosition(window_, &p.x, &p.y);
  SDL_GetWindowSize(window_, &p.width, &p.height);
  return p;
}

void GlWindow::ToggleFullscreen() {
  if (!fullscreen()) {
    // Must be read before the switch, since afterwards SDL reports the full-screen size and
    // position.
    windowed_ = WindowedPlace();
    if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
      Log::Error(std::string("window: cannot fill the screen: ") + SDL_GetError());
    return;
  }
  // Full screen is left first, so the size and position that follow apply to the ordinary window.
  SDL_SetWindowFullscreen(window_, 0);
  // Not every desktop gives the window its place back by itself.
  SDL_SetWindowSize(window_, windowed_.width, windowed_.height);
  SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
}

WindowPlace GlWindow::Place() const {
  // While full screen, the remembered place is reported, so the window's ordinary size and
  // position are not lost to the screen's.
  WindowPlace p = fullscreen() ? windowed_ : WindowedPlace();
  p.fullscreen = fullscreen();
  return p;
}

// ---- The finger ----

void WindowPointer::HandleEvent(const SDL_Event& e, const std::function<Vec2(float, float)>& to_screen,
                                Vec2 window_size) {
  switch (e.type) {
    case SDL_MOUSEMOTION:
      // SDL also sends mouse events made up from touches; the finger cases below handle those
      // touches, so counting both would double them. A real mouse is ignored while a finger holds
      // the pointer.
      if (e.motion.which == SDL_TOUCH_MOUSEID || holder_ == Holder::Finger) break;
      OnMove(to_screen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      bool down = e.type == SDL_MOUSEBUTTONDOWN;
      // A press counts only while nothing holds the pointer, and a release only if the mouse made
      // the press.
      if (holder_ != (down ? Holder::None : Holder::Mouse)) break;
      holder_ = down ? Holder::Mouse : Holder::None;
      // The position is updated before the button change is queued, so a press does not keep the
      // place of an older move.
      OnMove(to_screen(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
      OnButton(down);
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: {
      bool down = e.type == SDL_FINGERDOWN;
      // A second finger is ignored until the holding one lifts; moves and lifts must carry the id
      // stored at the press.
      if (down ? holder_ != Holder::None : holder_ != Holder::Finger || e.tfinger.fingerId != finger_) break;
      // SDL gives finger positions as fractions of the window: 0.5 across a width of 1280 becomes
      // 640 before to_screen.
      OnMove(to_screen(e.tfinger.x * window_size.x, e.tfinger.y * window_size.y));
      if (e.type == SDL_FINGERMOTION) break;
      holder_ = down ? Holder::Finger : Holder::None;
      finger_ = e.tfinger.fingerId;
      OnButton(down);
      break;
    }
    default:
      break;
  }
}

void WindowPointer::OnButton(bool down) { changes_.push_back(down); }
void WindowPointer::OnMove(Vec2 p) { position_ = p; }

void WindowPointer::Release() {
  changes_.clear();
  // Drops pending changes and queues a release for the next frame; BeginFrame discards it if the
  // game already sees the button up. With no holder left, the real release that may follow is
  // ignored.
  changes_.push_back(false);
  holder_ = Holder::None;
}

void WindowPointer::BeginFrame() {
  // Show the game the first change that differs from what it saw last; later changes wait
  // for the following frames, so a quick click is one frame held, then released.
  while (!changes_.empty()) {
    // A press and release arriving together queue true, false: this frame presents true and the
    // next one false. Values equal to the presented one are discarded without using up a frame.
    bool s = changes_.front();
    changes_.pop_front();
    if (s != presented_) {
      presented_ = s;
      break;
    }
  }
}

// Only button changes are queued. The position is the latest one received, even if the presented
// change came from an earlier event.
PointerState WindowPointer::Read(double) { return PointerState{presented_, position_}; }

}  // namespace zl
