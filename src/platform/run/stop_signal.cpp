#include "platform/run/stop_signal.h"

#include <SDL.h>

#include <csignal>
#include <initializer_list>

namespace zl {
namespace {
volatile std::sig_atomic_t g_received = 0;

void OnStopSignal(int sig) {
  if (g_received == 0) g_received = sig;
}
}  // namespace

void StopSignal::Install() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  action.sa_flags = SA_RESTART;  // reads and writes in flight carry on; the frame loop looks at the flag
  sigemptyset(&action.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
}

int StopSignal::Received() { return g_received; }

int StopSignal::ExitCode() { return g_received ? 128 + g_received : 0; }

}  // namespace zl
