// The renderer service against the real native_core library and the real renderer, on the fake
// platform: the link comes up, a command reaches the renderer and its answer comes back, and a
// stop ends the renderer with its process group.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "app/core/dialogs/presenters.h"
#include "app/core/l10n/s.h"
#include "app/services/native/native_core_lib.h"
#include "app/services/riridid_service.h"
#include "app/services/tests/service_test_support.h"
#include "shared/test_support/loopback_ports.h"
#include "shared/test_support/scoped_env.h"
#include "shared/test_support/temp_folder.h"

namespace app::services {
namespace {

namespace fs = std::filesystem;
using testing::events_until;
using testing::log_mentions;

fs::path program_folder() { return fs::read_symlink("/proc/self/exe").parent_path(); }

using testing::process_running;

TEST(RendererEndToEnd, the_link_connects_carries_both_ways_and_stop_ends_the_renderer) {
  const fs::path library = program_folder().parent_path() / "lib" / "libnative_core.so";
  const fs::path renderer = program_folder().parent_path() / "bin" / "xr_stage";
  if (!fs::exists(library) || !fs::exists(renderer))
    GTEST_SKIP() << "native_core or xr_stage not built";

  // The program folder the app ships in: the renderer in "binaries".
  testing::RendererHome home(renderer);

  core::l10n::S::instance().preheat(QStringLiteral("en"));
  testing::app_log();
  native::NativeCoreLib lib;
  auto loaded = QCoro::waitFor(lib.init_at(library));
  ASSERT_TRUE(loaded.has_value()) << loaded.error().text;

  FileService files(
      {home / "cache", home / "docs", home / "data/orvel_xr", home / "P"},
      [](const QString&) { return true; }, [](const QString&) {});
  files.init();
  StorageService storage(lib.api());
  ASSERT_TRUE(storage.init(std::make_shared<core::Preferences>(home / "ui_preferences.json")));
  RiRididService service(lib.api(), storage, files,
                         RendererDelays{std::chrono::milliseconds(10),
                                        std::chrono::milliseconds(100), std::chrono::seconds(20)});
  QCoro::waitFor(service.init());
  ASSERT_TRUE(events_until([] { return log_mentions("ArSocket: Server started") > 0; }));

  native::ArDevice device;
  device.name = "Remote";
  device.device_type = ar_driver_utils::ArDeviceType(ar_driver_utils::ar_device::Remote{
      "127.0.0.1:" + std::to_string(test_support::free_loopback_port(SOCK_DGRAM))});
  QCoro::waitFor(
      service.startArServer("osd", device, ArServerType::osdControls, OsdControlsArgs{}));
  const auto pid = service.processId();
  ASSERT_GT(pid, 0) << testing::app_log();
  ASSERT_TRUE(events_until([&] { return service.isConnected(); }, std::chrono::seconds(20)))
      << testing::app_log();
  EXPECT_FALSE(service.isStarting());
  // The probe of the real renderer found lavapipe's Vulkan adapter and no DX12 one.
  EXPECT_EQ(storage.supportedGpuBackends(), (SupportedGpuBackends{true, false}));

  QCoro::waitFor(service.syncGlassesSettingsFromRiRidid());
  ASSERT_TRUE(
      events_until([&] { return service.glassesSettings().has_value(); }, std::chrono::seconds(10)))
      << testing::app_log();
  EXPECT_EQ(service.glassesSettings()->camera_fov, 25.0f);

  QCoro::waitFor(service.stopRiRididProcessIfRunning());
  EXPECT_FALSE(service.isConnected());
  EXPECT_TRUE(events_until([&] { return !process_running(pid) && ::kill(-pid, 0) != 0; }));
  EXPECT_FALSE(storage.rendererProcessId());
}

}  // namespace
}  // namespace app::services
