#include <exception>
#include <string>
#include <vector>

#include "app/Program.h"
#include "platform/core/log.h"

int main(int argc, char** argv) {
  zl::Log::InstallFaultHandlers();
  try {
    return RunProgram(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& e) {
    // Everything the run held is saved as it unwound; say what stopped it.
    zl::Log::Error(std::string("fatal: the program stopped on an uncaught fault: ") + e.what());
    return 1;
  }
}
