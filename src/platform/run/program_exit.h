#pragma once
// The program's end. On the desktop the process exits with its status; in the browser the
// page stays, so it is told that the game ended before its window loop ran (a wrong option, a
// file it cannot write) and shows why.
namespace zl {

// Called with the status main() returns; returns it.
int ProgramExit(int status);

}  // namespace zl
