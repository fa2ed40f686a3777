#pragma once
// Capturing standard output around code that prints through the console writer. Standard output
// under CTest is a pipe, which the writer feeds from a thread of its own; what it still holds must
// reach the pipe before the capture starts, or it lands in the capture instead. While captured,
// standard output is a file, which the writer fills at once.

#include <gtest/gtest.h>

#include <string>

#include "shared/common_kox/console.h"

namespace test_support {

/// Starts capturing standard output.
inline void capture_stdout() {
  (void)common_kox::flush_console();
  ::testing::internal::CaptureStdout();
}

/// Ends the capture: what was printed since `capture_stdout`.
inline std::string captured_stdout() {
  (void)common_kox::flush_console();
  return ::testing::internal::GetCapturedStdout();
}

}  // namespace test_support
