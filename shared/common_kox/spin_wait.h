#pragma once
// A short busy wait before a thread sleeps. Waking a sleeping thread costs tens of microseconds,
// hundreds on an idle machine whose cores have dropped into deep power states; an answer that
// usually comes within a few microseconds is cheaper to watch for on the core.

#include <chrono>

namespace common_kox {

/// A hint to the core that this is a busy wait.
inline void spin_pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

/// Checks `ready` until it holds or `limit` has passed; true when it held. Never sleeps.
template <class Ready>
bool spin_until(Ready&& ready, std::chrono::nanoseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  for (unsigned round = 0;; ++round) {
    if (ready()) return true;
    // The clock is read only now and then: it costs more than a check.
    if (round % 64 == 63 && std::chrono::steady_clock::now() >= until) return false;
    spin_pause();
  }
}

}  // namespace common_kox
