/*
 * Hands the status to the page's `zlEnded` hook, if set.
 */
#include <emscripten.h>

#include "platform/run/program_exit.h"

namespace zl {

int ProgramExit(int status) {
  EM_ASM(
      {
        if (Module.zlEnded) Module.zlEnded($0);
      },
      status);
  return status;
}

}  // namespace zl
