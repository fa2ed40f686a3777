// The hot-key management screen's logic over the real hot-key service, the fake hot-key
// facility and a private preferences store.
#include "app/features/hotkeys/manage_hotkey_controller.h"

#include <gtest/gtest.h>

#include "app/core/dialogs/presenters.h"
#include "app/core/l10n/s.h"
#include "app/core/locator.h"
#include "app/core/preferences.h"
#include "app/services/hotkey_binding.h"
#include "app/services/hotkey_service.h"
#include "app/services/native/testing/fake_native_core_api.h"
#include "app/services/storage_service.h"
#include "platform/fake/fake_global_hotkeys.h"
#include "platform/keyboard_keys.h"
#include "shared/test_support/temp_folder.h"

namespace app::features::hotkeys {
namespace {

using M = services::HotkeyModifier;
using services::HotKeyAction;
using services::KeyBinding;

std::uint32_t usage(std::string_view name) { return platform::physical_key_from_name(name)->usage; }

class ManageHotkeyTest : public ::testing::Test {
 protected:
  ManageHotkeyTest() {
    core::l10n::S::instance().preheat(QString("en"));
    EXPECT_TRUE(storage.init(store));
    services::HotkeyServiceLinks links;
    links.storage = [this] { return &storage; };
    links.send_to_renderer = [](const auto&) {};
    links.facility = facility;
    links.text = [](const char* key) { return core::l10n::S::instance().text(key); };
    hotkeys = std::make_unique<services::HotkeyService>(std::move(links));
    core::dialogs::Presenters::shared().setHost(&window);
  }
  ~ManageHotkeyTest() override {
    auto& ui = core::dialogs::Presenters::shared();
    while (ui.messages()->showing()) ui.messages()->dismiss();
    ui.setHost(nullptr);
  }

  static QVariant binding(std::string_view key, std::vector<M> modifiers) {
    return QVariant::fromValue(KeyBinding::make(usage(key), std::move(modifiers)));
  }
  int index(HotKeyAction action) const {
    for (std::size_t i = 0; i < services::kHotkeyActions.size(); ++i)
      if (services::kHotkeyActions[i] == action) return static_cast<int>(i);
    return -1;
  }

  QObject window;
  test_support::TempFolder folder;
  std::shared_ptr<core::Preferences> store =
      std::make_shared<core::Preferences>(folder / "ui_preferences.json");
  services::native::testing::FakeNativeCoreApi api;
  services::StorageService storage{api};
  std::shared_ptr<platform::FakeGlobalHotkeys> facility =
      std::make_shared<platform::FakeGlobalHotkeys>();
  std::unique_ptr<services::HotkeyService> hotkeys;
};

TEST_F(ManageHotkeyTest, lists_the_six_actions_in_order_with_their_texts_and_bindings) {
  ManageHotkeyController controller(*hotkeys);
  const QVariantList cards = controller.cards();
  ASSERT_EQ(cards.size(), 6);
  const QStringList titles{"Back to AR Space", "Bring OrvelXR to Mouse Position",
                           "Manage Apps",      "Move all active apps to focused Display",
                           "Recenter",         "Turn on/off 3DOF tracking"};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(cards[i].toMap()["title"], titles[i]);
    // Unbound, back to the AR space shows the renderer's own keys.
    const QStringList caps = i == 0 ? QStringList{"Super", "E"} : QStringList{};
    EXPECT_EQ(cards[i].toMap()["caps"].toStringList(), caps);
  }
  EXPECT_EQ(cards[4].toMap()["subtitle"], "Recenter the cursor and virtual displays in AR space");
  EXPECT_EQ(controller.titleOf(5), "Turn on/off 3DOF tracking");
  EXPECT_FALSE(controller.bindingOf(0).isValid());

  controller.dialogClosed(index(HotKeyAction::Recenter), "set", binding("KeyR", {M::control}));
  EXPECT_EQ(controller.cards()[4].toMap()["caps"].toStringList(), QStringList({"Control", "R"}));
  EXPECT_TRUE(controller.bindingOf(4).canConvert<KeyBinding>());
}

TEST_F(ManageHotkeyTest, hot_keys_are_off_while_the_dialog_is_open_and_back_after_it_closes) {
  ASSERT_TRUE(
      hotkeys->setHotKey(HotKeyAction::Recenter, KeyBinding::make(usage("KeyR"), {M::control})));
  hotkeys->registerHotkeys();
  ASSERT_EQ(facility->registrations().size(), 1u);
  ManageHotkeyController controller(*hotkeys);

  controller.dialogOpened();
  EXPECT_TRUE(facility->registrations().empty());
  // OK without a key press: no result; nothing stored, the hot keys come back.
  controller.dialogClosed(index(HotKeyAction::ManageApps), "", QVariant());
  EXPECT_EQ(facility->registrations().size(), 1u);
  EXPECT_FALSE(store->get_text("hotkey_manageApps"));

  // Remove on an unbound action stores nothing.
  controller.dialogOpened();
  controller.dialogClosed(index(HotKeyAction::ManageApps), "remove", QVariant());
  EXPECT_FALSE(store->get_text("hotkey_manageApps"));
  EXPECT_EQ(facility->registrations().size(), 1u);

  controller.dialogOpened();
  controller.dialogClosed(index(HotKeyAction::ManageApps), "set",
                          binding("KeyM", {M::control, M::alt}));
  EXPECT_TRUE(store->get_text("hotkey_manageApps"));
  EXPECT_EQ(facility->registrations().size(), 2u);

  controller.dialogOpened();
  controller.dialogClosed(index(HotKeyAction::Recenter), "remove", QVariant());
  EXPECT_FALSE(store->get_text("hotkey_recenter"));
  EXPECT_EQ(facility->registrations().size(), 1u);
}

TEST_F(ManageHotkeyTest, a_combination_another_action_holds_is_refused_with_the_message) {
  ASSERT_TRUE(hotkeys->setHotKey(HotKeyAction::Recenter,
                                 KeyBinding::make(usage("KeyK"), {M::control, M::alt})));
  ASSERT_TRUE(hotkeys->setHotKey(HotKeyAction::ManageApps,
                                 KeyBinding::make(usage("KeyJ"), {M::control, M::alt})));
  const auto before = store->get_text("hotkey_manageApps");
  ManageHotkeyController controller(*hotkeys);
  controller.dialogOpened();
  // The same keys with the modifiers the other way round are the same combination.
  controller.dialogClosed(index(HotKeyAction::ManageApps), "set",
                          binding("KeyK", {M::alt, M::control}));
  auto* messages = core::dialogs::Presenters::shared().messages();
  ASSERT_TRUE(messages->showing());
  EXPECT_EQ(messages->currentText(), "Exception: Hotkey already assigned");
  EXPECT_EQ(store->get_text("hotkey_manageApps"), before);
  EXPECT_EQ(controller.cards()[2].toMap()["caps"].toStringList(),
            QStringList({"Control", "Alt", "J"}));
  EXPECT_EQ(facility->registrations().size(), 2u) << "registered again all the same";
}

}  // namespace
}  // namespace app::features::hotkeys
