// Chromium's start-up environment: root runs without the sandbox (Chromium would end the program
// otherwise) and WebGL is allowed on a software rasteriser.

#include <gtest/gtest.h>

#include "app/features/webxr_browser/chromium_environment.h"

namespace app::features::webxr_browser {
namespace {

TEST(ChromiumEnvironment, root_drops_the_sandbox_and_webgl_may_use_the_software_rasteriser) {
  struct Case {
    bool root;
    QString flags;
    bool sandboxDisabled;
    QString wantFlags;
    bool wantNoSandbox;
  };
  const QString gpu = QStringLiteral("--ignore-gpu-blocklist");
  const std::vector<Case> cases = {
      {false, {}, false, gpu, false},
      {true, {}, false, gpu, true},
      {false, QStringLiteral("--v=1"), true, QStringLiteral("--v=1 ") + gpu, true},
      {false, QStringLiteral("--ignore-gpu-blocklist --v=1"), false,
       QStringLiteral("--ignore-gpu-blocklist --v=1"), false},
  };
  for (const auto& c : cases) {
    const auto env = chromiumEnvironment(c.root, c.flags, c.sandboxDisabled);
    EXPECT_EQ(env.flags, c.wantFlags) << c.flags.toStdString();
    EXPECT_EQ(env.disableSandbox, c.wantNoSandbox) << c.root;
  }
  EXPECT_TRUE(sandboxWarning(false).isEmpty());
  EXPECT_TRUE(sandboxWarning(true).contains(QStringLiteral("without Chromium's sandbox")));
}

}  // namespace
}  // namespace app::features::webxr_browser
