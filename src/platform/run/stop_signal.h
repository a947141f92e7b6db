#pragma once
// Ctrl-C (SIGINT), SIGTERM and SIGHUP ask a run to stop at the end of its frame: the program
// then stores what it holds, writes its summary and exits with 128 + the signal's number
// (130, 143, 129), headless and in a window alike.
namespace zl {

class StopSignal {
 public:
  // Catches the three signals. Call it before SDL starts: SDL leaves signals alone that
  // already have a handler (and is told to keep off them anyway).
  static void Install();
  // The signal that asked to stop, or 0.
  static int Received();
  // 128 + the signal, or 0 when none came.
  static int ExitCode();
};

}  // namespace zl
