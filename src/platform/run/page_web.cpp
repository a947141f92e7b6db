// The page's side of the browser build: the safe area and the first frame for the window
// loop, and what the page and its tests read of the running game.
#include "platform/run/page_web.h"

#include <emscripten.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "platform/core/engine.h"
#include "platform/io/http.h"
#include "platform/io/store.h"
#include "platform/io/summary.h"
#include "platform/ui/rect.h"
#include "platform/ui/text.h"
#include "platform/window/window.h"

namespace zl {

Rect PageSafeArea(const GlWindow& window, int screen_w, int screen_h) {
  int dw = 0, dh = 0;
  window.DrawableSize(dw, dh);
  const double ratio = emscripten_get_device_pixel_ratio();
  const double top = EM_ASM_DOUBLE({ return Module.zlSafeArea ? Module.zlSafeArea.top : 0; }) * ratio;
  const double right = EM_ASM_DOUBLE({ return Module.zlSafeArea ? Module.zlSafeArea.right : 0; }) * ratio;
  const double bottom = EM_ASM_DOUBLE({ return Module.zlSafeArea ? Module.zlSafeArea.bottom : 0; }) * ratio;
  const double left = EM_ASM_DOUBLE({ return Module.zlSafeArea ? Module.zlSafeArea.left : 0; }) * ratio;
  // The screen is shown as large as it fits, centred in the drawable.
  const double scale = std::min(static_cast<double>(dw) / screen_w, static_cast<double>(dh) / screen_h);
  if (!(scale > 0)) return Rect(0, 0, static_cast<float>(screen_w), static_cast<float>(screen_h));
  const double x0 = (dw - screen_w * scale) / 2, y0 = (dh - screen_h * scale) / 2;
  auto to_screen = [&](double v, double origin, int size) {
    return std::clamp((v - origin) / scale, 0.0, double(size));
  };
  const double x = to_screen(left, x0, screen_w), y = to_screen(bottom, y0, screen_h);
  const double x_max = to_screen(dw - right, x0, screen_w), y_max = to_screen(dh - top, y0, screen_h);
  return Rect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(std::max(1.0, x_max - x)),
              static_cast<float>(std::max(1.0, y_max - y)));
}

bool PagePlayedByTouch() {
  return EM_ASM_INT({ return window.matchMedia && matchMedia('(pointer: coarse)').matches ? 1 : 0; });
}

void PageFrameShown() {
  static bool shown = false;
  if (shown) return;
  shown = true;
  EM_ASM(Module.zlFirstFrameMs = performance.now(); if (Module.zlStarted) Module.zlStarted(););
}

}  // namespace zl

namespace {
std::map<int, std::unique_ptr<zl::HttpRequest>>& HttpRequests() {
  static std::map<int, std::unique_ptr<zl::HttpRequest>> requests;
  return requests;
}
}  // namespace

// For the page and its tests: the run's summary so far, the frames and game time played and
// the game's screen size,
// stored integers, and where a node is ("ROOT/CHILD/..."): {"found", "active", "position":
// [x, y, z], "screen": [x, y, w, h]} (a UI node's rectangle, in screen pixels from the bottom
// left), and "text", a label's.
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
    if (auto* label = node->GetComponent<zl::TextBase>()) out["text"] = label->text;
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
  text = nlohmann::json{{"frames", engine.frameCount()},
                        {"time", engine.frameTime()},
                        {"screen", {engine.screenWidth(), engine.screenHeight()}}}
             .dump();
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
  text = nlohmann::json{{"done", r.IsDone()},
                        {"result", zl::HttpResultName(r.Result())},
                        {"status", r.StatusCode()},
                        {"body", r.Body()},
                        {"error", r.Error()}}
             .dump();
  return text.c_str();
}
EMSCRIPTEN_KEEPALIVE int zl_store_int(const char* key, int fallback) {
  zl::Store* store = zl::Store::GetOrNull();
  return store ? store->GetInt(key, fallback) : fallback;
}
}
