/*
 * Passes the status straight through, for main() to return.
 */
#include "platform/run/program_exit.h"

namespace zl {

int ProgramExit(int status) { return status; }

}  // namespace zl
