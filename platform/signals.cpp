#include "platform/signals.h"

#include <semaphore.h>
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <system_error>
#include <thread>
#include <utility>

namespace platform {
namespace {

sem_t signal_semaphore;
std::atomic<bool> handler_installed{false};

// Runs in signal context: sem_post is the one thing allowed here.
extern "C" void on_stop_signal(int) {
  const int saved = errno;
  sem_post(&signal_semaphore);
  errno = saved;
}

// Lives until the process ends; detached so that no exit path has to join it.
void wait_for_signals(std::function<void()> on_stop) {
  for (;;) {
    if (sem_wait(&signal_semaphore) == 0) {
      on_stop();
    } else if (errno != EINTR) {
      return;
    }
  }
}

}  // namespace

bool install_stop_signal_handler(std::function<void()> on_stop) {
  if (handler_installed.exchange(true)) return false;
  if (sem_init(&signal_semaphore, 0, 0) != 0) return false;
  // The thread waits before the first signal can be posted, so none is missed.
  try {
    std::thread(wait_for_signals, std::move(on_stop)).detach();
  } catch (const std::system_error&) {
    return false;
  }
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    if (sigaction(signal_number, &action, nullptr) != 0) return false;
  }
  return true;
}

}  // namespace platform
