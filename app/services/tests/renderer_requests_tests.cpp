// The renderer's display requests reach the virtual-display service, bounded.

#include "app/services/native/renderer_requests.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>

#include "app/services/file_service.h"
#include "app/services/native/testing/fake_native_core_api.h"
#include "app/services/native/testing/native_test_records.h"
#include "app/services/native/virtual_display_service.h"
#include "app/services/riridid_service.h"
#include "app/services/storage_service.h"
#include "app/services/tests/service_test_support.h"
#include "shared/test_support/temp_folder.h"

namespace app::services::native {
namespace {

using namespace std::chrono_literals;
using services::testing::events_until;
using testing::FakeNativeCoreApi;
using testing::monitor;
namespace window_type = common_kox::data::rendering_window_type;

TEST(RendererRequests, each_display_request_runs_on_the_virtual_display_service) {
  test_support::TempFolder folder;
  FakeNativeCoreApi api;
  FileService files;
  StorageService storage{api};
  ASSERT_TRUE(storage.init(std::make_shared<core::Preferences>(folder / "prefs.json")));
  RiRididService riridid{api, storage, files};
  RiRididRendererLink link(riridid);
  NativeBridgeService bridge{api, storage};
  VirtualDisplayService displays{api, link, VirtualDisplayDelays{1ms, 1, 1, 1ms, 1ms, 1ms, 1ms}};
  api.answer_value<std::vector<RenderingWindow>>("common_monitor_handler_get_rendering_windows",
                                                 {monitor(1, "DELL")});
  ASSERT_TRUE(QCoro::waitFor(bridge.init(link)).has_value());
  ASSERT_TRUE(displays.init(bridge).has_value());
  ASSERT_TRUE(events_until([&] { return bridge.renderingWindows().size() == 1; }));
  EXPECT_FALSE(link.isConnected());
  connect_renderer_requests(riridid, displays);

  auto added = [&] {
    std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::string>> out;
    for (auto& [h, c] : api.args_of<VirtualDisplayHandle, VirtualDisplayConfig>(
             "virtual_display_add_virtual_display")) {
      out.emplace_back(c.width, c.height, c.refresh_rate, c.name);
    }
    return out;
  };

  Q_EMIT riridid.addDisplayRequested(0, 1080);
  Q_EMIT riridid.addDisplayRequested(UINT32_MAX, 1080);
  Q_EMIT riridid.addDisplayRequested(1920, 1080);
  auto fast = monitor(1, "DELL", 2560, 1440);
  fast.window_type = window_type::Display{0.0f, 144.0f, false};
  riridid.onCopyDisplay(fast);
  ASSERT_TRUE(events_until([&] { return added().size() == 2; }));
  using Added = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::string>;
  EXPECT_EQ(added(), (std::vector<Added>{{1920, 1080, 60, "Virtual Desktop 1"},
                                         {2560, 1440, 144, "DELL 1"}}));

  riridid.onRemoveDisplay(fast);
  const int reads = api.calls_named("common_monitor_handler_get_rendering_windows");
  Q_EMIT riridid.removeAllDisplaysRequested();
  // Remove-all ends by reading the monitors again; nothing may run on after the test.
  ASSERT_TRUE(events_until([&] {
    return api.calls_named("virtual_display_remove_virtual_display") == 1 &&
           api.calls_named("virtual_display_remove_all_virtual_displays") == 1 &&
           api.calls_named("common_monitor_handler_get_rendering_windows") > reads;
  }));
  QCoro::waitFor(QCoro::sleepFor(50ms));
}

}  // namespace
}  // namespace app::services::native
