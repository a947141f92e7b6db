// The window loop of the browser build. The browser calls us once per display frame
// (requestAnimationFrame, which it stops while the page is hidden) and never returns to the
// caller of RunWindow: everything the loop needs lives on the heap, and so must everything
// the caller keeps for the run (see RunProgram).
//
// The page (web/shell.html) sizes the canvas to the screen at the device's pixel ratio,
// reads the safe area from CSS env(safe-area-inset-*) into Module.zlSafeArea, and pauses
// this loop while the page is hidden.
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <map>
#include <memory>

#include "platform/core/log.h"
#include "platform/io/http.h"
#include "platform/io/store.h"
#include "platform/io/summary.h"
#include "platform/render/renderer.h"
#include "platform/ui/rect.h"
#include "platform/run/window_loop.h"
#include "platform/window/window.h"

namespace zl {

namespace {

struct WebRun {
  WebRun(Engine& e, const WindowRunOptions& o) : engine(e), options(o) {}
  Engine& engine;
  WindowRunOptions options;
  std::shared_ptr<GlWindow> window;
  Renderer* renderer = nullptr;
  MousePointer finger;  // SDL turns the first finger on the touch screen into the mouse
  double last_ms = 0;
  int screen_w = -1, screen_h = -1;
  Rect safe_area;
  bool shown = false;
};

// The page's safe area in CSS pixels (top, right, bottom, left insets) into screen pixels
// from the bottom left.
Rect PageSafeArea(int w, int h) {
  double scale = emscripten_get_device_pixel_ratio();
  double top = EM_ASM_DOUBLE({ return Module.zlSafeArea ? Module.zlSafeArea.top : 0; });
  double right = EM_ASM_DOUBLE({ return Module.zlSafeArea ? Module.zlSafeArea.right : 0; });
  double bottom = EM_ASM_DOUBLE({ return Module.zlSafeArea ? Module.zlSafeArea.bottom : 0; });
  double left = EM_ASM_DOUBLE({ return Module.zlSafeArea ? Module.zlSafeArea.left : 0; });
  float x = static_cast<float>(left * scale), y = static_cast<float>(bottom * scale);
  return Rect(x, y, std::max(1.0f, w - x - static_cast<float>(right * scale)),
              std::max(1.0f, h - y - static_cast<float>(top * scale)));
}

void FitScreen(WebRun& run) {
  int w = 0, h = 0;
  run.window->DrawableSize(w, h);
  w = std::max(1, w);
  h = std::max(1, h);
  Rect safe = run.options.safe_area ? *run.options.safe_area : PageSafeArea(w, h);
  if (w == run.screen_w && h == run.screen_h && safe.x == run.safe_area.x && safe.y == run.safe_area.y &&
      safe.width == run.safe_area.width && safe.height == run.safe_area.height)
    return;
  run.screen_w = w;
  run.screen_h = h;
  run.safe_area = safe;
  run.engine.SetScreen(w, h);
  run.engine.SetSafeArea(safe);
}

void Frame(void* arg) {
  WebRun& run = *static_cast<WebRun*>(arg);
  const WindowRunOptions& o = run.options;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_KEYDOWN && !e.key.repeat && e.key.keysym.sym == SDLK_F1 && o.on_developer_key)
      o.on_developer_key();
    if (o.use_mouse)
      run.finger.HandleEvent(e, [&](int x, int y) { return WindowToScreen(*run.window, *run.renderer, run.engine, x, y); });
  }
  FitScreen(run);
  run.finger.BeginFrame();
  double now = emscripten_get_now();
  // A long gap (the page was hidden, the tab was in the background) is not played as game
  // time: at most a quarter of a second passes per frame, enough for a slow software renderer.
  float dt = run.last_ms > 0 ? static_cast<float>(std::min(0.25, (now - run.last_ms) / 1000.0)) : 1.0f / 60;
  run.last_ms = now;
  if (o.seconds >= 0) dt = static_cast<float>(std::min<double>(dt, o.seconds - run.engine.frameTime()));
  run.engine.Frame(dt);
  if (o.after_frame) o.after_frame();
  run.renderer->PresentToWindow();
  run.window->Swap();
  if (!run.shown) {
    run.shown = true;
    EM_ASM(Module.zlFirstFrameMs = performance.now(););
  }
  if (o.seconds >= 0 && run.engine.frameTime() >= o.seconds - 1e-9) {
    Log::Info("played " + std::to_string(o.seconds) + " s; the game stops here");
    emscripten_cancel_main_loop();
  }
}

}  // namespace

int RunWindow(Engine& engine, const WindowRunOptions& o) {
  auto* run = new WebRun(engine, o);  // lives as long as the page
  if (o.screenshots_dir) Log::Error("screenshots are not written in the browser; --screenshots is ignored");
  try {
    WindowOptions wo;
    wo.width = o.width;
    wo.height = o.height;
    run->window = GlWindow::Open(wo);
    run->renderer = &engine.AddSystem<Renderer>(run->window, o.msaa_samples);
  } catch (const std::exception& e) {
    Log::Error(e.what());
    delete run;
    return 3;
  }
  if (o.use_mouse) engine.SetPointerSource(&run->finger);
  EM_ASM(if (Module.zlStarted) Module.zlStarted(););
  // 0 frames per second: the browser's display rate. Never returns.
  emscripten_set_main_loop_arg(Frame, run, 0, 1);
  return 0;
}

}  // namespace zl

namespace {
std::map<int, std::unique_ptr<zl::HttpRequest>>& HttpRequests() {
  static std::map<int, std::unique_ptr<zl::HttpRequest>> requests;
  return requests;
}
}  // namespace

// For the page and its tests: the run's summary so far, the frames and game time played,
// stored integers, and where a node
// is ("ROOT/CHILD/..."): {"found", "active", "position": [x, y, z], "screen": [x, y, w, h]}
// (the screen rectangle of a UI node, in pixels from the bottom left).
extern "C" {
EMSCRIPTEN_KEEPALIVE const char* zl_node_json(const char* path) {
  static std::string text;
  std::string_view p(path);
  std::string_view root_name = p.substr(0, p.find('/'));
  zl::Node* node = nullptr;
  for (const auto& r : zl::Engine::Current().roots())
    if (!node && r->name() == root_name)
      node = root_name.size() < p.size() ? r->Find(p.substr(root_name.size() + 1)) : r.get();
  nlohmann::json out = {{"found", node != nullptr}};
  if (node) {
    zl::Vec3 at = node->position();
    zl::Rect screen = zl::ComputeUiLayout(node).ScreenRect();
    out["active"] = node->activeInHierarchy();
    out["position"] = {at.x, at.y, at.z};
    out["screen"] = {screen.x, screen.y, screen.width, screen.height};
  }
  text = out.dump();
  return text.c_str();
}
EMSCRIPTEN_KEEPALIVE const char* zl_summary_json() {
  static std::string text;
  text = zl::Summary::Root().dump();
  return text.c_str();
}
EMSCRIPTEN_KEEPALIVE const char* zl_clock_json() {
  static std::string text;
  const zl::Engine& engine = zl::Engine::Current();
  text = nlohmann::json{{"frames", engine.frameCount()}, {"time", engine.frameTime()}}.dump();
  return text.c_str();
}
// A download, for the tests of the browser's HTTP: zl_http_get starts it and returns its
// number; zl_http_json tells {"done", "result", "status", "body", "error"}.
EMSCRIPTEN_KEEPALIVE int zl_http_get(const char* url) {
  static int next = 0;
  auto& request = HttpRequests()[++next];
  request = std::make_unique<zl::HttpRequest>(url);
  request->Send();
  return next;
}
EMSCRIPTEN_KEEPALIVE const char* zl_http_json(int id) {
  static std::string text;
  auto it = HttpRequests().find(id);
  if (it == HttpRequests().end()) return "{}";
  const zl::HttpRequest& r = *it->second;
  text = nlohmann::json{{"done", r.IsDone()}, {"result", zl::HttpResultName(r.Result())}, {"status", r.StatusCode()},
                        {"body", r.Body()}, {"error", r.Error()}}
             .dump();
  return text.c_str();
}
EMSCRIPTEN_KEEPALIVE int zl_store_int(const char* key, int fallback) {
  zl::Store* store = zl::Store::GetOrNull();
  return store ? store->GetInt(key, fallback) : fallback;
}
}
#endif
