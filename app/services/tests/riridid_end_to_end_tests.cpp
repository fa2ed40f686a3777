// The renderer service against the real native_core library and the real renderer, on the fake
// platform: the link comes up, a command reaches the renderer and its answer comes back, and a
// stop ends the renderer with its process group.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "app/services/tests/real_renderer_services.h"
#include "shared/test_support/loopback_ports.h"

namespace app::services {
namespace {

using testing::events_until;
using testing::log_mentions;
using testing::process_running;

TEST(RendererEndToEnd, the_link_connects_carries_both_ways_and_stop_ends_the_renderer) {
  if (!testing::RealRendererServices::built()) GTEST_SKIP() << "native_core or xr_stage not built";
  testing::RealRendererServices services;
  ASSERT_EQ(services.error(), "");
  auto& service = *services.riridid;
  auto& storage = *services.storage;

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
