// VirtualDisplayService and the provisioning steps against the scripted native API, with the
// waits shortened to milliseconds; and the tables of layouts and offered sizes.

#include "app/services/native/virtual_display_service.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCoro/QCoroTask>

#include <cmath>

#include "app/services/native/testing/fake_native_core_api.h"
#include "app/services/native/testing/fake_renderer_link.h"
#include "app/services/native/testing/native_test_records.h"
#include "app/services/storage_service.h"
#include "app/services/tests/service_test_support.h"
#include "shared/test_support/eventually.h"
#include "shared/test_support/temp_folder.h"

namespace app::services::native {
namespace {

using namespace std::chrono_literals;
using testing::FakeNativeCoreApi;
using testing::FakeRendererLink;
using testing::monitor;
namespace window_type = common_kox::data::rendering_window_type;
namespace server = ipc_messages::server_message;

constexpr VirtualDisplayDelays kFast{1ms, 5, 4, 1ms, 1ms, 1ms, 1ms};

class VirtualDisplayServiceTest : public ::testing::Test {
 protected:
  VirtualDisplayServiceTest() {
    api.answer_value<bool>("virtual_display_is_supported", true);
    api.answer<std::vector<RenderingWindow>>("common_monitor_handler_get_rendering_windows",
                                             [this] { return monitors; });
    // The driver adds a display; the system shows it unless the test says otherwise.
    api.answer<std::optional<VirtualDisplayResult>>(
        "virtual_display_add_virtual_display", [this]() -> std::optional<VirtualDisplayResult> {
          if (!driver_adds) return std::nullopt;
          auto config = std::get<1>(api.args_of<VirtualDisplayHandle, VirtualDisplayConfig>(
                                           "virtual_display_add_virtual_display")
                                        .back());
          const std::uint32_t id = next_id++;
          if (system_shows)
            monitors.push_back(monitor(id, config.name, config.width, config.height));
          return VirtualDisplayResult{id, id + 100};
        });
    EXPECT_TRUE(storage.init(std::make_shared<core::Preferences>(folder / "prefs.json")));
  }

  void start() {
    ASSERT_TRUE(QCoro::waitFor(bridge.init(link)).has_value());
    ASSERT_TRUE(service.init(bridge).has_value());
    QCoro::waitFor(bridge.refreshAvailableMonitors());
  }

  std::vector<std::string> names_of_added() {
    std::vector<std::string> names;
    for (auto& [handle, config] : api.args_of<VirtualDisplayHandle, VirtualDisplayConfig>(
             "virtual_display_add_virtual_display")) {
      names.push_back(config.name);
    }
    return names;
  }

  std::vector<std::string> popups() const {
    std::vector<std::string> out;
    for (const auto& m : link.sent) {
      if (auto* p = std::get_if<server::ShowPopup>(&m)) out.push_back(p->text);
    }
    return out;
  }

  test_support::TempFolder folder;
  FakeNativeCoreApi api;
  FakeRendererLink link;
  StorageService storage{api};
  NativeBridgeService bridge{api, storage};
  VirtualDisplayService service{api, link, kFast};
  std::vector<RenderingWindow> monitors{monitor(1, "DELL U2720Q")};
  std::uint32_t next_id = 10;
  bool driver_adds = true;
  bool system_shows = true;
};

TEST_F(VirtualDisplayServiceTest, an_added_display_is_waited_for_and_shown_in_the_renderer) {
  start();
  auto config = make_virtual_display_config(2560, 1440, "Virtual Desktop 1");
  auto added = QCoro::waitFor(service.addVirtualDisplay(config));
  ASSERT_TRUE(added.has_value() && added->has_value());
  EXPECT_EQ((*added)->id, 10u);
  ASSERT_EQ(link.sent.size(), 1u);
  EXPECT_EQ(link.sent[0], ipc_messages::ServerMessage(server::Activate{**added}));
  EXPECT_EQ(std::get<1>(api.args_of<VirtualDisplayHandle, VirtualDisplayConfig>(
                            "virtual_display_add_virtual_display")[0])
                .aux_value,
            110u);

  system_shows = false;
  auto unseen = QCoro::waitFor(service.addVirtualDisplay(config, true, false));
  ASSERT_TRUE(unseen.has_value());
  EXPECT_EQ(*unseen, std::nullopt);
  EXPECT_EQ(popups(), (std::vector<std::string>{
                          "Failed to verify new display id, please toggle new added display"}));

  driver_adds = false;
  auto refused = QCoro::waitFor(service.addVirtualDisplay(config));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().text, "Failed to add virtual display");
}

TEST_F(VirtualDisplayServiceTest, a_new_name_takes_the_first_free_number) {
  monitors = {monitor(1, "Virtual Desktop 1"), monitor(2, "Virtual Desktop 3")};
  start();
  EXPECT_EQ(service.generateUniqueNameForVirtualDisplay("Virtual Desktop"), "Virtual Desktop 2");
  EXPECT_EQ(service.generateUniqueNameForVirtualDisplay("Other"), "Other 1");
}

TEST_F(VirtualDisplayServiceTest, a_2x2_layout_creates_the_missing_displays_and_enables_just_four) {
  monitors = {monitor(1, "DELL U2720Q"), monitor(2, "LG", 2560, 1440)};
  start();
  auto shown = QCoro::waitFor(service.createRequiredDisplays(1920, 1080, 4));
  ASSERT_TRUE(shown.has_value()) << shown.error().text;
  ASSERT_TRUE(shown->has_value());
  ASSERT_EQ((*shown)->size(), 4u);
  EXPECT_EQ(names_of_added(), (std::vector<std::string>{"Virtual Desktop 1", "Virtual Desktop 2",
                                                        "Virtual Desktop 3"}));
  for (const auto& m : bridge.renderingWindows()) {
    EXPECT_EQ(m.properties.enabled, m.id != 2u) << m.friendly_name;
  }

  api.calls.clear();
  auto fewer = QCoro::waitFor(service.createRequiredDisplays(1920, 1080, 2)).value().value();
  EXPECT_EQ(fewer.size(), 2u) << "the first ones in list order";
  EXPECT_EQ(fewer[0].id, 1u);
  EXPECT_EQ(api.calls_named("virtual_display_add_virtual_display"), 0);
}

TEST_F(VirtualDisplayServiceTest, a_saved_setup_reuses_free_monitors_and_adds_the_rest) {
  monitors = {monitor(1, "DELL", 2560, 1440)};
  start();
  auto shown = QCoro::waitFor(service.createRequiredDisplaysFromRenderingWindows(
      {monitor(50, "saved a", 2560, 1440), monitor(51, "saved b", 2560, 1440)}));
  ASSERT_TRUE(shown.has_value());
  ASSERT_EQ(shown->size(), 2u);
  EXPECT_EQ((*shown)[0].id, 1u);
  EXPECT_EQ((*shown)[1].id, 10u);
  EXPECT_EQ(api.calls_named("virtual_display_add_virtual_display"), 1);
}

TEST_F(VirtualDisplayServiceTest, a_retried_add_removes_each_display_it_never_saw) {
  start();
  system_shows = false;
  auto added = QCoro::waitFor(service.addDisplayWithRetry(
      make_virtual_display_config(1920, 1080, "Virtual Desktop 1"), true));
  ASSERT_FALSE(added.has_value());
  EXPECT_EQ(added.error().text, "Failed to add display: ");
  EXPECT_EQ(api.calls_named("virtual_display_add_virtual_display"), 4);
  std::vector<std::uint32_t> removed;
  for (auto& [h, id] :
       api.args_of<VirtualDisplayHandle, std::uint32_t>("virtual_display_remove_virtual_display")) {
    removed.push_back(id);
  }
  EXPECT_EQ(removed, (std::vector<std::uint32_t>{10, 11, 12, 13}));

  driver_adds = false;
  auto none = QCoro::waitFor(
      service.addDisplayWithRetry(make_virtual_display_config(1920, 1080, "Virtual Desktop 1")));
  ASSERT_FALSE(none.has_value()) << "failed attempts are dropped, then the add fails";
}

TEST_F(VirtualDisplayServiceTest, remove_all_closes_the_panels_of_the_monitors_that_went_away) {
  monitors = {monitor(1, "DELL"), monitor(10, "Virtual Desktop 1"),
              monitor(11, "Virtual Desktop 2")};
  start();
  api.fail<void>("virtual_display_remove_all_virtual_displays",
                 {NativeErrorKind::Call, "Virtual display worker is not running"});
  monitors = {monitor(1, "DELL")};
  QCoro::waitFor(service.removeAll());
  EXPECT_EQ(popups(),
            (std::vector<std::string>{"Failed to remove all virtual displays, try again"}));
  std::vector<std::uint32_t> closed;
  for (const auto& m : link.sent) {
    if (auto* d = std::get_if<server::Deactivate>(&m)) closed.push_back(d->window.id);
  }
  EXPECT_EQ(closed, (std::vector<std::uint32_t>{10, 11}));
}

TEST(VirtualDisplayTables, layouts_sizes_and_copies) {
  EXPECT_EQ(VirtualDisplayResolution::options().size(), 22u);
  EXPECT_EQ(VirtualDisplayResolution::options()[0].compositeKey(), "4096x2160-DCI 4K-1.90:1");
  EXPECT_EQ(VirtualDisplayResolution::options()[1].compositeKey(), "3840x2160-4K UHD-16:9");
  EXPECT_EQ(display_count(DisplayFixedSetupType::g2x3), 6);
  EXPECT_EQ(display_count(DisplayFixedSetupType::ultrawide219), 1);
  EXPECT_EQ(display_name(DisplayFixedSetupType::g3x1), "3x1");

  auto fast = monitor(1, "DELL", 2560, 1440);
  fast.window_type = window_type::Display{0.0f, 144.9f, true};
  auto picked = fast;
  picked.window_type = window_type::PickedTarget{true};
  auto broken = fast;
  broken.window_type = window_type::Display{0.0f, std::nanf(""), false};
  struct Case {
    RenderingWindow window;
    std::uint32_t rate;
  };
  for (const auto& [window, rate] : {Case{fast, 144}, Case{picked, 60}, Case{broken, 60}}) {
    auto config = to_virtual_display_config(window, "copy");
    EXPECT_EQ(config.refresh_rate, rate);
    EXPECT_EQ(config.width, 2560u);
    EXPECT_EQ(config.aux_value, 110u);
  }

  EXPECT_TRUE(is_requestable_size(1920, 1080));
  EXPECT_TRUE(is_requestable_size(16384, 1));
  for (auto [w, h] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{
           {0, 1080}, {1920, 0}, {16385, 100}, {UINT32_MAX, 1}}) {
    EXPECT_FALSE(is_requestable_size(w, h)) << w << " x " << h;
  }
}

}  // namespace
}  // namespace app::services::native
