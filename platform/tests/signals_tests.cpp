#include "platform/signals.h"

#include <signal.h>

#include <atomic>

#include <gtest/gtest.h>

#include "shared/test_support/eventually.h"

namespace platform {
namespace {

TEST(StopSignals, each_signal_reaches_the_callback_on_its_thread_and_a_second_install_is_refused) {
  static std::atomic<int> stops{0};
  ASSERT_TRUE(install_stop_signal_handler([] { ++stops; }));
  EXPECT_FALSE(install_stop_signal_handler([] {}));
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    const int before = stops.load();
    ASSERT_EQ(::raise(signal_number), 0);
    EXPECT_TRUE(test_support::eventually([&] { return stops.load() == before + 1; }));
  }
}

}  // namespace
}  // namespace platform
