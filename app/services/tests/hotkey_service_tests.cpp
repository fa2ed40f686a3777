// The hot-key service over the fake facility and a private preferences store: loading, assigning
// with the conflict test, registering, and the reaction to a press; one run against a real X
// server with xdotool.
#include "app/services/hotkey_service.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include "app/core/locator.h"
#include "app/core/preferences.h"
#include "app/services/native/testing/fake_native_core_api.h"
#include "app/services/tests/service_test_support.h"
#include "platform/fake/fake_global_hotkeys.h"
#include "platform/keyboard_keys.h"
#include "platform/linux/x11_global_hotkeys.h"
#include "platform/tests/xdotool.h"
#include "shared/test_support/facility.h"
#include "shared/test_support/temp_folder.h"
#include "shared/test_support/xvfb_server.h"

namespace app::services {
namespace {

using M = HotkeyModifier;
using testing::events_until;
using testing::log_lines_ending_with;

std::uint32_t usage(std::string_view name) { return platform::physical_key_from_name(name)->usage; }

KeyBinding binding(const char* id, std::string_view key, std::vector<M> modifiers) {
  return {id, usage(key), std::move(modifiers), HotkeyScope::system};
}

// Every action the service announced, in order.
struct Announced {
  explicit Announced(HotkeyService& service) {
    QObject::connect(&service, &HotkeyService::hotKeyActionFired,
                     [this](HotKeyAction action) { actions.push_back(action); });
  }
  std::vector<HotKeyAction> actions;
};

class HotkeyServiceTest : public ::testing::Test {
 protected:
  HotkeyServiceTest() {
    testing::app_log();
    EXPECT_TRUE(storage_.init(store_));
  }
  std::unique_ptr<HotkeyService> make_service() {
    HotkeyServiceLinks links;
    links.storage = [this] { return &storage_; };
    links.send_to_renderer = [this](const ipc_messages::ServerMessage& m) { sent_.push_back(m); };
    links.bring_to_focused_display = [this] { local_.push_back("bring"); };
    links.show_app_mover_at_cursor = [this] { local_.push_back("app mover"); };
    links.move_all_apps_to_focused_display = [this] { local_.push_back("move all"); };
    links.facility = facility_;
    return std::make_unique<HotkeyService>(std::move(links));
  }
  std::optional<QString> stored(HotKeyAction action) const {
    return store_->get_text(hotKeyStoreKey(action));
  }

  test_support::TempFolder folder_;
  std::shared_ptr<core::Preferences> store_ =
      std::make_shared<core::Preferences>(folder_ / "ui_preferences.json");
  native::testing::FakeNativeCoreApi api_;
  StorageService storage_{api_};
  std::shared_ptr<platform::FakeGlobalHotkeys> facility_ =
      std::make_shared<platform::FakeGlobalHotkeys>();
  std::vector<ipc_messages::ServerMessage> sent_;
  std::vector<std::string> local_;
};

TEST_F(HotkeyServiceTest, with_nothing_stored_nothing_is_bound_or_registered) {
  auto service = make_service();
  service->init();
  for (const auto action : kHotkeyActions) EXPECT_FALSE(service->getHotkey(action));
  EXPECT_TRUE(facility_->registrations().empty());
  EXPECT_EQ(facility_->unregister_calls(), 1);
}

TEST_F(HotkeyServiceTest, a_combination_another_action_holds_is_refused_and_nothing_changes) {
  auto service = make_service();
  ASSERT_TRUE(
      service->setHotKey(HotKeyAction::Recenter, binding("r", "KeyK", {M::control, M::alt})));
  ASSERT_TRUE(service->setHotKey(HotKeyAction::ManageApps, binding("m", "KeyM", {M::control})));
  const auto manage_stored = stored(HotKeyAction::ManageApps);

  // The same modifiers in another order are the same combination.
  const auto refused =
      service->setHotKey(HotKeyAction::ManageApps, binding("m", "KeyK", {M::alt, M::control}));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text, "Hotkey already assigned");
  EXPECT_EQ(service->getHotkey(HotKeyAction::ManageApps), binding("m", "KeyM", {M::control}));
  EXPECT_EQ(stored(HotKeyAction::ManageApps), manage_stored);

  // An action's own combination never conflicts; another key does not either.
  EXPECT_TRUE(
      service->setHotKey(HotKeyAction::Recenter, binding("r", "KeyK", {M::control, M::alt})));
  EXPECT_TRUE(
      service->setHotKey(HotKeyAction::ManageApps, binding("m", "KeyJ", {M::control, M::alt})));
  EXPECT_EQ(service->boundActions(),
            (std::vector{HotKeyAction::Recenter, HotKeyAction::ManageApps}));
}

TEST_F(HotkeyServiceTest, bindings_are_stored_cleared_and_loaded_again_in_action_order) {
  {
    auto service = make_service();
    ASSERT_TRUE(service->setHotKey(HotKeyAction::TogglePause3dof, binding("p", "KeyP", {M::meta})));
    ASSERT_TRUE(service->setHotKey(HotKeyAction::BackToRiRidid, binding("b", "KeyB", {M::meta})));
    ASSERT_TRUE(service->setHotKey(HotKeyAction::Recenter, binding("r", "KeyR", {M::meta})));
    ASSERT_TRUE(service->setHotKey(HotKeyAction::Recenter, std::nullopt));
    EXPECT_FALSE(stored(HotKeyAction::Recenter));
    // Clearing an action that has no binding stores nothing and fails nothing.
    EXPECT_TRUE(service->setHotKey(HotKeyAction::ManageApps, std::nullopt));
  }
  EXPECT_EQ(
      *stored(HotKeyAction::TogglePause3dof),
      R"({"identifier":"p","key":{"usageCode":458771},"modifiers":["meta"],"scope":"system"})");
  auto service = make_service();
  service->loadHotKeysFromStore();
  EXPECT_EQ(service->boundActions(),
            (std::vector{HotKeyAction::BackToRiRidid, HotKeyAction::TogglePause3dof}));
  EXPECT_EQ(service->getHotkey(HotKeyAction::TogglePause3dof), binding("p", "KeyP", {M::meta}));
}

TEST_F(HotkeyServiceTest, an_older_entry_is_read_and_written_back_in_the_current_form) {
  ASSERT_TRUE(store_->set_text(
      "hotkey_recenter",
      R"({"keyCode":"KeyR","identifier":"old","modifiers":["control","shift"],"scope":"system"})"));
  auto service = make_service();
  service->loadHotKeysFromStore();
  auto recenter = service->getHotkey(HotKeyAction::Recenter);
  ASSERT_TRUE(recenter);
  EXPECT_EQ(*recenter, binding("old", "KeyR", {M::control, M::shift}));
  recenter->modifiers = std::vector{M::control};
  ASSERT_TRUE(service->setHotKey(HotKeyAction::Recenter, recenter));
  EXPECT_EQ(
      *stored(HotKeyAction::Recenter),
      R"({"identifier":"old","key":{"usageCode":458773},"modifiers":["control"],"scope":"system"})");
}

TEST_F(HotkeyServiceTest, an_unreadable_entry_is_skipped_logged_and_kept) {
  ASSERT_TRUE(store_->set_text("hotkey_manageApps", "{not json"));
  ASSERT_TRUE(store_->set_text("hotkey_recenter", R"({"keyCode":"NoKey","identifier":"x"})"));
  ASSERT_TRUE(store_->set_text("hotkey_togglePause3Dof",
                               toStoredHotkey(binding("p", "KeyP", {})).toJson()));
  auto service = make_service();
  service->init();
  EXPECT_EQ(service->boundActions(), std::vector{HotKeyAction::TogglePause3dof});
  EXPECT_EQ(facility_->registrations().size(), 1u);
  EXPECT_EQ(stored(HotKeyAction::ManageApps), "{not json");
  EXPECT_EQ(
      log_lines_ending_with("Failed to read hotkey HotKeyAction.recenter: Invalid keyboard key"),
      1);
}

TEST_F(HotkeyServiceTest, registering_goes_on_past_a_refused_combination_and_a_failed_unregister) {
  auto service = make_service();
  ASSERT_TRUE(service->setHotKey(HotKeyAction::ManageApps, binding("m", "KeyM", {M::control})));
  ASSERT_TRUE(service->setHotKey(HotKeyAction::Recenter, binding("r", "KeyR", {M::control})));
  facility_->refuse(binding("m", "KeyM", {M::control}).combination());
  facility_->fail_unregister("no display");
  service->registerHotkeys();
  service->registerHotkeys();  // twice in a row: each binding is registered once

  const auto registered = facility_->registrations();
  ASSERT_EQ(registered.size(), 1u);
  EXPECT_EQ(registered[0].identifier, "r");
  EXPECT_FALSE(service->registering());
  EXPECT_GE(log_lines_ending_with("Failed to register hotkey HotKeyAction.manageApps: "
                                  "the key combination is held by another program"),
            1);
  EXPECT_GE(log_lines_ending_with("Failed to unregister hotkeys: no display"), 1);

  facility_->fail_unregister(std::nullopt);
  service->registerHotkeys();
  EXPECT_EQ(facility_->registrations().size(), 1u);
}

TEST_F(HotkeyServiceTest, a_press_tells_the_renderer_announces_the_action_and_runs_its_local_part) {
  auto service = make_service();
  Announced fired(*service);
  ASSERT_TRUE(service->setHotKey(HotKeyAction::ManageApps, binding("m", "KeyM", {M::control})));
  ASSERT_TRUE(service->setHotKey(HotKeyAction::Recenter, binding("r", "KeyR", {M::control})));
  service->registerHotkeys();

  ASSERT_TRUE(facility_->press(binding("m", "KeyM", {M::control}).combination()));
  ASSERT_TRUE(facility_->press(binding("r", "KeyR", {M::control}).combination()));
  EXPECT_TRUE(fired.actions.empty());  // the press is handled from the event loop
  ASSERT_TRUE(events_until([&] { return fired.actions.size() == 2; }));

  EXPECT_EQ(fired.actions[0], HotKeyAction::ManageApps);
  EXPECT_EQ(fired.actions[1], HotKeyAction::Recenter);
  ASSERT_EQ(sent_.size(), 2u);
  EXPECT_EQ(sent_[0], ipc_messages::ServerMessage{
                          ipc_messages::server_message::HotKeyAction{HotKeyAction::ManageApps}});
  EXPECT_EQ(sent_[1], ipc_messages::ServerMessage{
                          ipc_messages::server_message::HotKeyAction{HotKeyAction::Recenter}});
  EXPECT_EQ(local_, std::vector<std::string>{"app mover"});
}

TEST_F(HotkeyServiceTest, each_app_mover_action_runs_its_own_local_step) {
  auto service = make_service();
  for (const auto action : kHotkeyActions) service->handleHotKeyAction(action);
  EXPECT_EQ(local_, (std::vector<std::string>{"bring", "app mover", "move all"}));
  EXPECT_EQ(sent_.size(), 6u);
}

TEST_F(HotkeyServiceTest, without_links_the_located_storage_and_renderer_are_used) {
  struct ClearLocator {
    ~ClearLocator() { core::Locator::instance().clear(); }
  } clear_locator;
  native::testing::FakeNativeCoreApi api;
  auto& located =
      core::Locator::instance().add(std::make_unique<StorageService>(api), "StorageService");
  ASSERT_TRUE(located.init(store_));
  ASSERT_TRUE(
      store_->set_text("hotkey_recenter", toStoredHotkey(binding("r", "KeyR", {})).toJson()));
  HotkeyServiceLinks links;
  links.facility = facility_;
  HotkeyService service(std::move(links));
  service.init();
  EXPECT_EQ(service.getHotkey(HotKeyAction::Recenter), binding("r", "KeyR", {}));
  // No renderer registered: the press is still announced.
  Announced fired(service);
  service.handleHotKeyAction(HotKeyAction::Recenter);
  EXPECT_TRUE(events_until([&] { return fired.actions.size() == 1; }));
}

// The real facility: a key pressed on the X server reaches the service and the renderer link.
TEST(HotkeyServiceX11, a_combination_pressed_on_the_x_server_fires_its_action) {
  if (!test_support::XvfbServer::installed()) ORVELXR_FACILITY_SKIP() << "Xvfb is not installed";
  auto server = test_support::XvfbServer::start();
  ASSERT_TRUE(server);
  test_support::DisplayEnvironment display(*server);
  test_support::TempFolder folder;
  auto store = std::make_shared<core::Preferences>(folder / "ui_preferences.json");
  native::testing::FakeNativeCoreApi api;
  StorageService storage(api);
  ASSERT_TRUE(storage.init(store));
  ASSERT_TRUE(store->set_text("hotkey_recenter",
                              toStoredHotkey(binding("r", "KeyK", {M::control, M::alt})).toJson()));
  std::vector<ipc_messages::ServerMessage> sent;
  HotkeyServiceLinks links;
  links.storage = [&] { return &storage; };
  links.send_to_renderer = [&](const ipc_messages::ServerMessage& m) { sent.push_back(m); };
  links.facility = platform::x11::make_global_hotkeys();
  HotkeyService service(std::move(links));
  Announced fired(service);
  service.init();

  ASSERT_TRUE(platform::testing::xdotool({"key", "ctrl+alt+k"}));

  ASSERT_TRUE(events_until([&] { return fired.actions.size() == 1; }));
  EXPECT_EQ(fired.actions[0], HotKeyAction::Recenter);
  EXPECT_EQ(sent, std::vector{ipc_messages::ServerMessage{
                      ipc_messages::server_message::HotKeyAction{HotKeyAction::Recenter}}});
}

}  // namespace
}  // namespace app::services
