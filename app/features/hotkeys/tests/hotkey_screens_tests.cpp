// The hot-key screens drawn offscreen over the real hot-key service and the fake facility: the
// management screen, the shortcut dialog recording a combination, and the introduction; each is
// saved under the build's screenshots folder.
#include <QtQml/qqmlextensionplugin.h>

#include <QKeyEvent>
#include <QPointer>
#include <QQuickItem>

#include <gtest/gtest.h>

#include "app/core/dialogs/presenters.h"
#include "app/core/l10n/s.h"
#include "app/core/linked_pages.h"
#include "app/core/locator.h"
#include "app/core/page_opener.h"
#include "app/core/preferences.h"
#include "app/features/hotkeys/manage_hotkey_controller.h"
#include "app/services/hotkey_service.h"
#include "app/services/native/testing/fake_native_core_api.h"
#include "app/services/storage_service.h"
#include "app/testing/screen_test_support.h"
#include "platform/fake/fake_desktop_windows.h"
#include "platform/fake/fake_global_hotkeys.h"
#include "platform/keyboard_keys.h"
#include "shared/test_support/temp_folder.h"

Q_IMPORT_QML_PLUGIN(OrvelXrPlugin)

namespace app::features::hotkeys {
namespace {

using app::testing::ScreenWindow;
using app::testing::settle;
using services::HotKeyAction;
using services::HotkeyModifier;
using services::KeyBinding;

std::uint32_t usage(std::string_view name) { return platform::physical_key_from_name(name)->usage; }

class HotkeyScreens : public ::testing::Test {
 protected:
  HotkeyScreens() {
    core::l10n::S::instance().preheat(QString("en"));
    auto owned = std::make_unique<services::StorageService>(api);
    EXPECT_TRUE(owned->init(store));
    storage = &core::Locator::instance().add(std::move(owned), "StorageService");
    services::HotkeyServiceLinks links;
    links.storage = [this] { return storage; };
    links.send_to_renderer = [](const auto&) {};
    links.facility = facility;
    hotkeys = &core::Locator::instance().add(
        std::make_unique<services::HotkeyService>(std::move(links)), "HotkeyService");
    EXPECT_TRUE(hotkeys->setHotKey(
        HotKeyAction::Recenter,
        KeyBinding::make(usage("KeyR"), {HotkeyModifier::control, HotkeyModifier::alt})));
    EXPECT_TRUE(hotkeys->setHotKey(HotKeyAction::TogglePause3dof,
                                   KeyBinding::make(usage("F9"), {HotkeyModifier::shift})));
    hotkeys->registerHotkeys();
  }
  ~HotkeyScreens() override {
    auto& ui = core::dialogs::Presenters::shared();
    while (ui.messages()->showing()) ui.messages()->dismiss();
    core::Locator::instance().clear();
  }

  static void press(QQuickWindow* window, int key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent down(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(window, &down);
  }

  test_support::TempFolder folder;
  std::shared_ptr<core::Preferences> store =
      std::make_shared<core::Preferences>(folder / "ui_preferences.json");
  services::native::testing::FakeNativeCoreApi api;
  services::StorageService* storage = nullptr;
  std::shared_ptr<platform::FakeGlobalHotkeys> facility =
      std::make_shared<platform::FakeGlobalHotkeys>();
  services::HotkeyService* hotkeys = nullptr;
};

TEST_F(HotkeyScreens, the_management_screen_shows_each_action_with_its_key_caps) {
  ScreenWindow screen(1000, 760);
  ASSERT_NE(screen.show("features/hotkeys/ManageHotkey.qml"), nullptr);
  ASSERT_TRUE(settle([&] { return screen.findAll("unassigned").size() == 6; }));
  int unassigned = 0;
  for (QQuickItem* item : screen.findAll("unassigned")) unassigned += item->isVisible();
  EXPECT_EQ(unassigned, 3);
  // Back to the AR space is never without keys: the renderer's own act unless the app binds more.
  EXPECT_EQ(ManageHotkeyController(*hotkeys).cards().front().toMap().value("caps").toStringList(),
            (QStringList{"Super", "E"}));
  EXPECT_EQ(screen.find("builtIn_0")->property("text").toString(),
            "The AR space's own keys: Super + E and the middle mouse button");
  EXPECT_FALSE(screen.find("builtIn_1")->isVisible());
  screen.save("manage_hotkeys.png");
}

// Openbox binds Super+E to its own action: the Back-to-AR card says so while that default acts,
// and offers keys that Openbox leaves alone.
TEST_F(HotkeyScreens, under_openbox_back_to_ar_says_super_e_is_taken_and_offers_other_keys) {
  auto windows = std::make_shared<platform::FakeDesktopWindows>();
  auto before = platform::set_desktop_windows(windows);
  const auto shown = [](QQuickItem* item) { return item != nullptr && item->isVisible(); };
  {
    ManageHotkeyController plain(*hotkeys);
    EXPECT_FALSE(plain.cards().front().toMap().contains("note"));  // no window manager
  }
  windows->set_window_manager_name("Openbox");
  ScreenWindow screen(1000, 820);
  ASSERT_NE(screen.show("features/hotkeys/ManageHotkey.qml"), nullptr);
  ASSERT_TRUE(settle([&] { return shown(screen.find("note_0")); }));
  EXPECT_EQ(screen.find("note_0")->property("text").toString(),
            "Openbox, the window manager, takes Super + E for its own action. Choose other keys.");
  EXPECT_FALSE(shown(screen.find("note_1")));
  EXPECT_EQ(screen.find("offer_0")->property("text").toString(), "Use Control + Alt + E instead");
  screen.save("manage_hotkeys_openbox.png");

  QMetaObject::invokeMethod(screen.find("offer_0"), "clicked");
  ASSERT_TRUE(settle([&] { return !shown(screen.find("note_0")); }));
  const auto taken = hotkeys->getHotkey(HotKeyAction::BackToRiRidid);
  ASSERT_TRUE(taken.has_value());
  EXPECT_TRUE(taken->sameCombination(
      KeyBinding::make(usage("KeyE"), {HotkeyModifier::control, HotkeyModifier::alt})));
  platform::set_desktop_windows(before);
}

TEST_F(HotkeyScreens, the_dialog_records_a_combination_with_the_hot_keys_off_and_stores_it) {
  ScreenWindow screen(1000, 760);
  QQuickItem* page = screen.show("features/hotkeys/ManageHotkey.qml");
  ASSERT_NE(page, nullptr);
  screen.window()->requestActivate();
  // Manage apps is the third card.
  QMetaObject::invokeMethod(page, "edit", Q_ARG(QVariant, 2));
  ASSERT_TRUE(settle([&] {
    QQuickItem* area = screen.find("recordingArea");
    return area != nullptr && area->hasActiveFocus();
  }));
  EXPECT_TRUE(facility->registrations().empty()) << "pressed keys are recorded, not fired";
  QObject* dialog = page->findChild<QObject*>("shortcutDialog");
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(settle([&] { return dialog->property("opened").toBool(); }));

  press(screen.window(), Qt::Key_Control, Qt::NoModifier);
  press(screen.window(), Qt::Key_Alt, Qt::ControlModifier);
  press(screen.window(), Qt::Key_M, Qt::ControlModifier | Qt::AltModifier);
  ASSERT_TRUE(settle([&] {
    return screen.find("pendingCaps")->property("keys").toStringList() ==
           QStringList({"Alt", "Control", "M"});
  }));
  screen.save("choose_hotkey_dialog.png");

  QMetaObject::invokeMethod(screen.find("okButton"), "clicked");
  ASSERT_TRUE(settle([&] { return hotkeys->getHotkey(HotKeyAction::ManageApps).has_value(); }));
  const auto bound = *hotkeys->getHotkey(HotKeyAction::ManageApps);
  EXPECT_EQ(bound.usage, usage("KeyM"));
  EXPECT_EQ(bound.modifiers,
            (std::vector<HotkeyModifier>{HotkeyModifier::alt, HotkeyModifier::control}));
  EXPECT_TRUE(storage->preferences().get_text("hotkey_manageApps").has_value());
  EXPECT_EQ(facility->registrations().size(), 3u);
}

TEST_F(HotkeyScreens, a_taken_combination_shows_the_conflict_and_keeps_the_old_binding) {
  ScreenWindow screen(1000, 760);
  QQuickItem* page = screen.show("features/hotkeys/ManageHotkey.qml");
  ASSERT_NE(page, nullptr);
  screen.window()->requestActivate();
  QMetaObject::invokeMethod(page, "edit", Q_ARG(QVariant, 0));
  ASSERT_TRUE(settle([&] { return screen.find("recordingArea")->hasActiveFocus(); }));
  press(screen.window(), Qt::Key_F9, Qt::ShiftModifier);
  QMetaObject::invokeMethod(screen.find("okButton"), "clicked");
  auto* messages = core::dialogs::Presenters::shared().messages();
  ASSERT_TRUE(settle([&] { return messages->showing(); }));
  EXPECT_EQ(messages->currentText(), "Exception: Hotkey already assigned");
  EXPECT_FALSE(hotkeys->getHotkey(HotKeyAction::BackToRiRidid).has_value());
  EXPECT_EQ(facility->registrations().size(), 2u);
  QObject* dialog = page->findChild<QObject*>("shortcutDialog");
  ASSERT_TRUE(settle([&] { return !dialog->property("visible").toBool(); }));
  screen.save("manage_hotkeys_conflict.png");
}

TEST_F(HotkeyScreens, the_introduction_opens_over_the_page_and_leads_to_the_management_screen) {
  ScreenWindow screen(1000, 760);
  QQuickItem* page = screen.show("features/settings/AppInfoView.qml");
  ASSERT_NE(page, nullptr);
  // As the home screen opens it.
  ASSERT_TRUE(core::openPopup(QString::fromLatin1(core::pages::kHotkeyOnboarding)));
  QPointer<QObject> dialog =
      screen.window()->findChild<QObject*>(QStringLiteral("HotkeyOnboardingDialog"));
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(settle([&] { return dialog->property("opened").toBool(); }));
  screen.save("hotkey_onboarding.png");

  QMetaObject::invokeMethod(screen.find("configureButton"), "clicked");
  ASSERT_TRUE(settle([&] {
    auto* current = screen.find("navigator")->property("currentItem").value<QQuickItem*>();
    return current != nullptr && current->objectName() == "ManageHotkey" && dialog.isNull();
  }));
}

}  // namespace
}  // namespace app::features::hotkeys
