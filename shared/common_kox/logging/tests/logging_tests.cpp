#include <cstdlib>

#include <gtest/gtest.h>

#include "shared/common_kox/logging/logging.h"
#include "shared/common_kox/logging/module_logger.h"

namespace common_kox::logging {
namespace {

// A detached thread may still log while the process exits. An exit handler registered before
// any logger exists runs after the destructors of every static made later (the sinks, the
// loggers, spdlog's registry), so it logs as such a thread would at the very end.
TEST(Logging, loggers_made_or_used_while_the_process_exits_still_write) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::atexit([] {
          module_logger<"common_kox::logging::made_at_exit">()->error("made at exit");
          logger("common_kox::logging::made_before")->error("used at exit");
        });
        logger("common_kox::logging::made_before")->info("before exit");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "before exit.*made at exit.*used at exit");
}

}  // namespace
}  // namespace common_kox::logging
