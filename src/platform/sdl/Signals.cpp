#include "platform/sdl/Signals.h"

#include <csignal>

namespace vorn {
namespace {

volatile std::sig_atomic_t stopSignal = 0;

extern "C" void NoteStopSignal(int signal) { stopSignal = signal; }

}  // namespace

void InstallStopSignals() {
  struct sigaction action {};
  action.sa_handler = NoteStopSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a wait for input ends at once, so the request is seen within one poll.
  action.sa_flags = 0;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool StopSignalled() { return stopSignal != 0; }

int StatusAfterStop(int status) { return stopSignal != 0 ? 128 + stopSignal : status; }

}  // namespace vorn
