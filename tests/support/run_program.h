#pragma once
// Runs the zestlow program with arguments and collects what it prints.
#include <string>

namespace testing_support {

struct ProgramResult {
  int exit_code;
  std::string out;  // stdout and stderr together
};

// Runs a shell command line.
ProgramResult RunCommand(const std::string& command);
// Runs the zestlow program of the build tree.
ProgramResult RunZestlow(const std::string& args);

}  // namespace testing_support
