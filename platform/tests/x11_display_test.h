#pragma once
// A test with an Xvfb server of its own, made the process's display, and the test's own
// connection to it.

#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/tests/xvfb_server.h"

#include <X11/Xlib.h>

namespace platform::testing {

class X11DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!XvfbServer::installed()) GTEST_SKIP() << "Xvfb is not installed";
    server_ = XvfbServer::start(server_arguments());
    ASSERT_TRUE(server_) << "Xvfb did not start";
    ::setenv("DISPLAY", server_->display().c_str(), 1);
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr);
  }
  void TearDown() override {
    if (display_ != nullptr) XCloseDisplay(display_);
    ::unsetenv("DISPLAY");
  }
  /// Arguments for the server besides the screen, such as {"-extension", "MIT-SHM"}.
  virtual std::vector<std::string> server_arguments() const { return {}; }
  /// Whether SetUp got as far as an open display (a derived SetUp goes on only then).
  bool ready() const { return display_ != nullptr && !HasFatalFailure() && !IsSkipped(); }

  std::unique_ptr<XvfbServer> server_;
  Display* display_ = nullptr;
};

}  // namespace platform::testing
