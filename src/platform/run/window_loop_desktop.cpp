// The window loop on the desktop: the turns in a loop of its own, each waiting for its
// frame's turn.
#include <cstdlib>
#include <utility>

#include "platform/run/window_run.h"
#ifdef __GLIBC__  // defined by the C library's headers above
#include <malloc.h>
#endif

namespace zl {

void PlayTurns(Engine& engine, const WindowRunOptions& o, std::shared_ptr<GlWindow> window, Renderer& renderer,
               std::optional<ScreenshotTaker>& shots) {
#ifdef __GLIBC__
  // What loading the scene and opening the window freed (the scene file's parse, the worker
  // threads' scratch) goes back to the system before the first frames, when the GL driver
  // takes the most.
  malloc_trim(0);
#endif
  GlWindow& shown = *window;  // kept open by the run
  WindowRun run(engine, o, std::move(window), renderer);
  while (run.Turn(shots)) run.WaitForNextTurn();
  if (o.on_close) o.on_close(shown.Place());
}

}  // namespace zl
