#pragma once
// Runs the zestlow program with arguments and collects what it prints.
#include <string>

namespace testing_support {

struct ProgramResult {
  int exit_code;
  std::string out;  // stdout and stderr together
};

ProgramResult RunZestlow(const std::string& args);

}  // namespace testing_support
