// The window loop in the browser: the page calls one turn per display frame, and the safe
// area is the page's.
#include <emscripten.h>

#include "platform/core/log.h"
#include "platform/run/page_web.h"
#include "platform/run/window_run.h"

namespace zl {

namespace {
WindowRun* g_page_run = nullptr;  // the browser's run, as long as the page
}  // namespace

void PlayTurns(Engine& engine, const WindowRunOptions& o, std::shared_ptr<GlWindow> window, Renderer& renderer,
               std::optional<ScreenshotTaker>& shots) {
  if (shots) Log::Error("screenshots are not written in the browser; --screenshots is ignored");
  // The browser never comes back from the main loop: the run and its options live on the
  // heap, as long as the page.
  GlWindow& page_window = *window;
  g_page_run = new WindowRun(engine, *new WindowRunOptions(o), std::move(window), renderer,
                             [&page_window](int w, int h) { return PageSafeArea(page_window, w, h); });
  g_page_run->SetTouch(PagePlayedByTouch());
  emscripten_set_main_loop_arg(
      [](void* r) {
        std::optional<ScreenshotTaker> none;
        if (!static_cast<WindowRun*>(r)->Turn(none)) emscripten_cancel_main_loop();
        PageFrameShown();
      },
      g_page_run, 0, 1);
}

}  // namespace zl

// The page is being hidden (web/shell.html calls this before it stops the loop and saves the
// store to IndexedDB): the game pauses as on a lost focus and saves what it holds.
extern "C" EMSCRIPTEN_KEEPALIVE void zl_page_hidden() {
  if (zl::g_page_run) zl::g_page_run->Pause();
}
