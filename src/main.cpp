/*
 * Installs the fault handlers first, then runs the program without argv[0].
 */
#include <string>
#include <vector>

#include "app/Program.h"
#include "platform/core/log.h"

int main(int argc, char** argv) {
  zl::Log::InstallFaultHandlers();
  return RunProgram(std::vector<std::string>(argv + 1, argv + argc));
}
