#pragma once
// A test with an Xvfb server of its own, made the process's display, and the test's own
// connection to it.

#include <stdlib.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shared/test_support/facility.h"
#include "shared/test_support/xvfb_server.h"

#include <X11/Xlib.h>

namespace platform::testing {

class X11DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test_support::XvfbServer::installed()) ORVELXR_FACILITY_SKIP() << "Xvfb is not installed";
    server_ = test_support::XvfbServer::start("1920x1080x24", server_arguments());
    ASSERT_TRUE(server_) << "Xvfb did not start";
    display_environment_.emplace(*server_);
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr);
  }
  void TearDown() override {
    if (display_ != nullptr) XCloseDisplay(display_);
    display_environment_.reset();
  }
  /// Arguments for the server besides the screen, such as {"-extension", "MIT-SHM"}.
  virtual std::vector<std::string> server_arguments() const { return {}; }
  /// Whether SetUp got as far as an open display (a derived SetUp goes on only then).
  bool ready() const { return display_ != nullptr && !HasFatalFailure() && !IsSkipped(); }

  std::unique_ptr<test_support::XvfbServer> server_;
  std::optional<test_support::DisplayEnvironment> display_environment_;
  Display* display_ = nullptr;
};

}  // namespace platform::testing
