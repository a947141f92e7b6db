#include "platform/window/window.h"


namespace zl {

std::shared_ptr<GlWindow> GlWindow::Open(const WindowOptions& options) {
  if (options.offscreen) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    throw WindowError(std::string("cannot start SDL's video: ") + SDL_GetError() +
                      (options.offscreen ? "" : " (without a display, run with --headless or under xvfb-run)"));
  }
  // Without a display SDL quietly falls back to its offscreen driver; a window that nobody
  // can see is a mistake unless the offscreen driver was asked for.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (!options.offscreen && driver && std::string(driver) == "offscreen" && !(asked && std::string(asked) == "offscreen")) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw WindowError("there is no display to open the game window on (run with --headless, or under xvfb-run)");
  }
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
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  flags |= options.offscreen ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  if (options.resizable && !options.offscreen) flags |= SDL_WINDOW_RESIZABLE;
  w->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                options.width, options.height, flags);
  if (!w->window_) throw WindowError(std::string("cannot open the game window: ") + SDL_GetError());
  w->context_ = SDL_GL_CreateContext(w->window_);
  if (!w->context_) {
    throw WindowError(std::string("cannot create an OpenGL 3.3 context: ") + SDL_GetError() +
                      " (Mesa's libgl1-mesa-dri provides one in software)");
  }
  SDL_GL_MakeCurrent(w->window_, w->context_);
  // Frames are paced by the runner; a swap never waits for the display.
  SDL_GL_SetSwapInterval(0);
  return w;
}

GlWindow::~GlWindow() {
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void GlWindow::DrawableSize(int& width, int& height) const { SDL_GL_GetDrawableSize(window_, &width, &height); }

float GlWindow::PixelScale() const {
  int ww = 0, wh = 0, dw = 0, dh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  SDL_GL_GetDrawableSize(window_, &dw, &dh);
  return ww > 0 ? static_cast<float>(dw) / static_cast<float>(ww) : 1.0f;
}

void GlWindow::MakeCurrent() { SDL_GL_MakeCurrent(window_, context_); }
void GlWindow::Swap() { SDL_GL_SwapWindow(window_); }
void GlWindow::SetSize(int width, int height) { SDL_SetWindowSize(window_, width, height); }

// ---- Mouse ----

void MousePointer::HandleEvent(const SDL_Event& e, const std::function<Vec2(int, int)>& to_pixels) {
  switch (e.type) {
    case SDL_MOUSEMOTION:
      OnMove(to_pixels(e.motion.x, e.motion.y));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.button != SDL_BUTTON_LEFT) break;
      OnMove(to_pixels(e.button.x, e.button.y));
      OnButton(e.type == SDL_MOUSEBUTTONDOWN);
      break;
    default:
      break;
  }
}

void MousePointer::OnButton(bool down) { changes_.push_back(down); }
void MousePointer::OnMove(Vec2 p) { position_ = p; }

void MousePointer::BeginFrame() {
  // Show the game the first change that differs from what it saw last; later changes wait
  // for the following frames, so a quick click is one frame held, then released.
  while (!changes_.empty()) {
    bool s = changes_.front();
    changes_.pop_front();
    if (s != presented_) {
      presented_ = s;
      break;
    }
  }
}

PointerState MousePointer::Read(double) { return PointerState{presented_, position_}; }

}  // namespace zl
