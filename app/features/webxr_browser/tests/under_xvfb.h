#pragma once
// Web views need OpenGL for WebGL pages: a test that shows one runs itself again in a child
// process on an X server of its own (xcb, llvmpipe), and the outer run takes the child's
// outcome for its own.
#include <gtest/gtest.h>

#include <QtGlobal>

#include <chrono>
#include <filesystem>

#include "shared/test_support/child_process.h"
#include "shared/test_support/temp_folder.h"
#include "shared/test_support/test_in_child.h"
#include "shared/test_support/xvfb_server.h"

namespace app::features::webxr_browser::testing {

/// True inside the child, where the test body runs.
inline bool onOwnDisplay() { return qEnvironmentVariableIsSet("ORVELXR_TEST_ON_OWN_DISPLAY"); }

/// Runs the current test in a child on its own Xvfb and checks that it passed.
inline void runOnOwnDisplay() {
  auto server = test_support::XvfbServer::start("1280x800x24");
  ASSERT_TRUE(server) << "no Xvfb";
  test_support::TempFolder home;
  std::filesystem::create_directories(home / "runtime");
  std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
  test_support::ChildProcess child(
      std::filesystem::read_symlink("/proc/self/exe").string(),
      test_support::current_test_arguments(),
      {{"ORVELXR_TEST_ON_OWN_DISPLAY", "1"},
       {"DISPLAY", server->display()},
       {"QT_QPA_PLATFORM", "xcb"},
       {"QT_QUICK_BACKEND", ""},
       {"XDG_RUNTIME_DIR", (home / "runtime").string()},
       {"XDG_CONFIG_HOME", (home / "config").string()},
       {"XDG_DATA_HOME", (home / "data").string()},
       {"XDG_CACHE_HOME", (home / "cache").string()},
       // No page may reach the network: the start page is a closed loopback port.
       {"ORVELXR_WEBXR_SEARCH_HOST", "127.0.0.1:9"}});
  ASSERT_TRUE(child.started());
  const auto status = child.wait(std::chrono::seconds(150));
  test_support::take_child_outcome(status, child.out(), child.err());
}

}  // namespace app::features::webxr_browser::testing
