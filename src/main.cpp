/*
 * Installs the fault handlers before anything else runs, then passes the arguments, without the
 * program's name, to RunProgram.
 */
#include <string>
#include <vector>

#include "app/Program.h"
#include "platform/core/log.h"
#include "platform/run/program_exit.h"

int main(int argc, char** argv) {
  zl::Log::InstallFaultHandlers();
  return zl::ProgramExit(RunProgram(std::vector<std::string>(argv + 1, argv + argc)));
}
