/*
 * Runs command lines through the shell with popen and returns their output and exit code.
 */
#include "support/run_program.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>

namespace testing_support {

ProgramResult RunZestlow(const std::string& args) { return RunCommand(std::string(ZL_EXE) + " " + args); }

ProgramResult RunCommand(const std::string& command) {
  std::string cmd = command + " 2>&1";
  ProgramResult r{-1, {}};
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf;
  while (size_t n = fread(buf.data(), 1, buf.size(), p)) r.out.append(buf.data(), n);
  int status = pclose(p);
  // A command ended by a signal gives 128 plus its number, as shells report it: signal 11 becomes
  // 139.
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

}  // namespace testing_support
