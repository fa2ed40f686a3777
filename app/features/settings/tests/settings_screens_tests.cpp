// The settings pages drawn offscreen in the app's window over a private store and the fake
// native core; each is saved under the build's screenshots folder for a person to look at.
#include <QtQml/qqmlextensionplugin.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQuickItem>

#include <gtest/gtest.h>

#include "app/core/dialogs/presenters.h"
#include "app/core/l10n/s.h"
#include "app/core/licenses.h"
#include "app/core/locator.h"
#include "app/core/preferences.h"
#include "app/features/settings/settings_controller.h"
#include "app/services/native/native_bridge_service.h"
#include "app/services/native/testing/fake_native_core_api.h"
#include "app/services/storage_service.h"
#include "app/testing/screen_test_support.h"
#include "shared/test_support/temp_folder.h"

Q_IMPORT_QML_PLUGIN(OrvelXrPlugin)

namespace app::features::settings {
namespace {

using app::testing::ScreenWindow;
using app::testing::settle;
using services::native::UsbDevice;

// Whether the switch of a switch tile shows its value: its handle has come to rest at its end.
bool switchShows(QQuickItem* tile, bool on) {
  return settle([&] {
    QQuickItem* control = app::testing::find_item(tile, "tileSwitch");
    if (control == nullptr) return false;
    auto* indicator = control->property("indicator").value<QQuickItem*>();
    auto* handle = indicator ? indicator->property("handle").value<QQuickItem*>() : nullptr;
    if (handle == nullptr) return false;
    // At rest at the end its state puts it, not on its way there.
    const qreal inset = indicator->height() - handle->height();
    const qreal end = on ? indicator->width() - handle->width() - inset / 2 : inset / 2;
    return qAbs(handle->x() - end) < 0.5;
  });
}

// A press and release of the left button at the middle of `item`, as a user clicks.
void clickOn(QQuickWindow* window, QQuickItem* item) {
  const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent event(type, at, window->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(window, &event);
  }
}

class SettingsScreens : public ::testing::Test {
 protected:
  SettingsScreens() {
    core::l10n::S::instance().preheat(QString("en"));
    auto owned = std::make_unique<services::StorageService>(api);
    EXPECT_TRUE(owned->init(store));
    storage = &core::Locator::instance().add(std::move(owned), "StorageService");
    api.answer_value<std::vector<UsbDevice>>(
        "glasses_service_list_usb_devices",
        std::vector<UsbDevice>{
            {0x3318, 0x0424, "XREAL Air 2 Pro", "XREAL", "05A1B2C3D4", {{0, "HID"}, {3, ""}}},
            {1133, 50475, "USB Receiver", "Logitech", "", {{0, "Keyboard"}, {1, "Mouse"}}},
            {0x1D6B, 0x0002, "", "", "", {}}});
    core::Locator::instance().add(
        std::make_unique<services::native::NativeBridgeService>(api, *storage),
        "NativeBridgeService");
  }
  ~SettingsScreens() override {
    auto& ui = core::dialogs::Presenters::shared();
    for (QObject* route : ui.dialogs()) qobject_cast<core::dialogs::DialogRoute*>(route)->close();
    while (ui.messages()->showing()) ui.messages()->dismiss();
    setAccountLinks({});
    core::Locator::instance().clear();
  }

  // The settings page with `page` pushed over it, once that page is shown; null if it is not.
  static QQuickItem* pushed_over_settings(ScreenWindow& screen, const QString& page) {
    if (screen.show("features/settings/SettingsView.qml") == nullptr) return nullptr;
    (void)core::AppRouter::shared().push(page);
    QQuickItem* shown = nullptr;
    const bool ready = settle([&] {
      shown = screen.find("navigator")->property("currentItem").value<QQuickItem*>();
      return shown != nullptr && shown->objectName() != "SettingsView" && shown->width() > 0;
    });
    return ready ? shown : nullptr;
  }

  test_support::TempFolder folder;
  std::shared_ptr<core::Preferences> store =
      std::make_shared<core::Preferences>(folder / "ui_preferences.json");
  services::native::testing::FakeNativeCoreApi api;
  services::StorageService* storage = nullptr;
};

TEST_F(SettingsScreens, the_settings_page_without_a_user_offers_sign_in_and_stores_a_switch) {
  setAccountLinks(AccountLinks{.signInAvailable = true});
  ScreenWindow screen(1000, 1400);
  ASSERT_NE(screen.window(), nullptr);
  QQuickItem* page = screen.show("features/settings/SettingsView.qml");
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(screen.find("signInTile")->isVisible());
  EXPECT_FALSE(screen.find("profileTile")->isVisible());
  EXPECT_FALSE(screen.find("glassesSettingsTile")->isVisible()) << "no renderer is connected";
  EXPECT_FALSE(screen.find("webAppsTile")->isVisible()) << "no web-engine runtime for Linux";
  EXPECT_TRUE(screen.find("openXrTile")->isVisible());
  EXPECT_EQ(screen.find("languageTile")->property("value").toString(), "System");
  screen.save("settings_view.png");

  // A tap on the tile stores the switch and the switch redraws from the store.
  auto* sixDof = screen.find("use6dofTile");
  ASSERT_TRUE(sixDof->property("on").toBool());
  QMetaObject::invokeMethod(sixDof, "clicked");
  EXPECT_EQ(storage->preferences().get_bool("use6dof"), false);
  EXPECT_TRUE(settle([&] { return !sixDof->property("on").toBool(); }));
  EXPECT_TRUE(switchShows(sixDof, false));

  QMetaObject::invokeMethod(screen.find("signInTile"), "clicked");
  QObject* sheet = page->findChild<QObject*>("authSheet");
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(settle([&] { return sheet->property("opened").toBool(); }));
  screen.save("settings_view_sign_in_sheet.png");
}

TEST_F(SettingsScreens, a_build_without_sign_in_offers_no_account_section) {
  setAccountLinks(AccountLinks{.signInAvailable = false});
  ScreenWindow screen(1000, 720);
  ASSERT_NE(screen.show("features/settings/SettingsView.qml"), nullptr);
  EXPECT_FALSE(screen.find("accountSection")->isVisible());
  EXPECT_FALSE(screen.find("signInTile")->isVisible());
  EXPECT_TRUE(screen.find("languageTile")->isVisible());
}

TEST_F(SettingsScreens, the_settings_page_of_a_signed_in_user_shows_the_profile_and_sign_out) {
  setAccountLinks(AccountLinks{.currentUser = [] {
    return AccountUser{QString("ada lovelace"), QString("ada@example.org")};
  }});
  ScreenWindow screen(1000, 720);
  ASSERT_NE(screen.show("features/settings/SettingsView.qml"), nullptr);
  EXPECT_FALSE(screen.find("signInTile")->isVisible());
  EXPECT_TRUE(screen.find("signOutTile")->isVisible());
  EXPECT_EQ(screen.find("avatarLetter")->property("text").toString(), "A");
  EXPECT_EQ(screen.find("profileSubtitle")->property("text").toString(), "ada@example.org");
  QMetaObject::invokeMethod(screen.find("resetTile"), "clicked");
  ASSERT_TRUE(settle([&] { return core::dialogs::Presenters::shared().dialogs().size() == 1; }));
  screen.drawFrames(6);
  screen.save("settings_view_signed_in_with_reset_dialog.png");
}

TEST_F(SettingsScreens, the_settings_icon_of_a_title_bar_opens_the_settings_page) {
  ScreenWindow screen(1000, 720);
  QQuickItem* info = screen.show("features/settings/AppInfoView.qml");
  ASSERT_NE(info, nullptr);
  QQmlComponent component(&screen.engine());
  component.setData("import OrvelXr\nSettingsButton {}\n", QUrl());
  std::unique_ptr<QObject> button(component.create());
  ASSERT_NE(button, nullptr) << component.errorString().toStdString();
  qobject_cast<QQuickItem*>(button.get())->setParentItem(info);
  QMetaObject::invokeMethod(button.get(), "clicked");
  EXPECT_TRUE(settle([&] {
    auto* current = screen.find("navigator")->property("currentItem").value<QQuickItem*>();
    return current != nullptr && current->objectName() == "SettingsView";
  }));
  EXPECT_EQ(core::AppRouter::shared().depth(), 2);
}

TEST_F(SettingsScreens, a_sub_page_opened_from_a_tile_returns_to_the_rebuilt_settings_page) {
  ScreenWindow screen(1000, 720);
  QQuickItem* settings = screen.show("features/settings/SettingsView.qml");
  ASSERT_NE(settings, nullptr);
  const auto current = [&] {
    return screen.find("navigator")->property("currentItem").value<QQuickItem*>();
  };
  QMetaObject::invokeMethod(screen.find("languageTile"), "clicked");
  ASSERT_TRUE(settle([&] { return current() && current()->objectName() != "SettingsView"; }));
  storage->setAppLocale(QString("fr"));
  core::l10n::S::instance().preheat(QString("fr"));
  QQuickItem* back = app::testing::find_item(current(), "backButton");
  ASSERT_NE(back, nullptr);
  QMetaObject::invokeMethod(back, "clicked");
  ASSERT_TRUE(settle([&] { return current() == settings; }));
  EXPECT_TRUE(settle([&] {
    return screen.find("languageTile")->property("value").toString() ==
           QString::fromUtf8("Français");
  }));
  EXPECT_EQ(core::AppRouter::shared().depth(), 1);
  core::l10n::S::instance().preheat(QString("en"));
}

// Back from a sub-page the list stands where it was left, so that the next click hits the row
// the user sees there.
TEST_F(SettingsScreens, the_settings_list_keeps_its_scroll_position_over_a_sub_page) {
  ScreenWindow screen(1280, 720);
  QQuickItem* settings = screen.show("features/settings/SettingsView.qml");
  ASSERT_NE(settings, nullptr);
  QQuickItem* list = screen.find("pageFlickable");
  ASSERT_NE(list, nullptr);
  const auto current = [&] {
    return screen.find("navigator")->property("currentItem").value<QQuickItem*>();
  };
  const qreal bottom = list->property("contentHeight").toReal() - list->height();
  ASSERT_GT(bottom, 100);
  list->setProperty("contentY", bottom);
  QQuickItem* gestures = screen.find("handGesturesTile");
  const qreal shownAt = gestures->mapToItem(list, QPointF()).y();
  clickOn(screen.window(), gestures);
  ASSERT_TRUE(settle([&] { return current() && current()->objectName() != "SettingsView"; }));
  QQuickItem* back = app::testing::find_item(current(), "backButton");
  ASSERT_NE(back, nullptr);
  ASSERT_TRUE(settle([&] { return !screen.find("navigator")->property("busy").toBool(); }));
  clickOn(screen.window(), back);
  ASSERT_TRUE(settle([&] { return current() == settings; }));
  // Drawn for a while first: a bounce back would have moved the list by then.
  screen.save("settings_view_back_from_a_sub_page.png");
  EXPECT_DOUBLE_EQ(list->property("contentY").toReal(), bottom);
  EXPECT_DOUBLE_EQ(gestures->mapToItem(list, QPointF()).y(), shownAt);
}

TEST_F(SettingsScreens, the_gpu_page_dims_the_compiler_group_for_vulkan_and_stores_choices) {
  ScreenWindow screen(1000, 820);
  ASSERT_NE(screen.show("features/settings/RiRididGpuSettingsView.qml"), nullptr);
  auto* group = screen.find("compilerGroup");
  EXPECT_TRUE(screen.find("backend_auto")->property("selected").toBool());
  EXPECT_DOUBLE_EQ(group->opacity(), 1.0);
  // Direct3D 12 is Windows only: its rows are there, but cannot be chosen here, and neither
  // compiler shows as the one in use.
  EXPECT_FALSE(screen.find("compiler_fxc")->property("selected").toBool());
  EXPECT_FALSE(screen.find("compiler_dxc")->property("selected").toBool());
  for (const char* row : {"backend_dx12", "compiler_fxc", "compiler_dxc"}) {
    EXPECT_FALSE(screen.find(row)->isEnabled()) << row;
    EXPECT_EQ(screen.find(row)->property("description").toString(),
              QString("Not available on this system"))
        << row;
  }
  EXPECT_TRUE(screen.find("backend_vulkan")->isEnabled());

  QMetaObject::invokeMethod(screen.find("backend_vulkan"), "clicked");
  EXPECT_EQ(storage->preferences().get_text("gpuBackendPreference"), QString("vulkan"));
  ASSERT_TRUE(settle([&] { return group->opacity() < 0.6; }));
  EXPECT_DOUBLE_EQ(group->opacity(), 0.55);
  // Still selectable while dimmed.
  QMetaObject::invokeMethod(screen.find("compiler_dxc"), "clicked");
  EXPECT_EQ(storage->preferences().get_text("dx12CompilerPreference"), QString("dxc"));
  QMetaObject::invokeMethod(screen.find("lowPowerTile"), "clicked");
  EXPECT_EQ(storage->preferences().get_bool("useLowPowerGpu"), true);
  settle([&] { return screen.find("compiler_dxc")->property("selected").toBool(); });
  EXPECT_TRUE(switchShows(screen.find("lowPowerTile"), true));
  screen.save("gpu_settings_vulkan.png");

  QMetaObject::invokeMethod(screen.find("backend_dx12"), "clicked");
  EXPECT_TRUE(settle([&] { return group->opacity() == 1.0; }));
}

TEST_F(SettingsScreens, the_hand_gesture_page_shows_the_switch_off_and_the_four_gestures) {
  ScreenWindow screen(1000, 820);
  ASSERT_NE(screen.show("features/settings/HandGestureSettingsView.qml"), nullptr);
  auto* tile = screen.find("handTrackingTile");
  EXPECT_FALSE(tile->property("on").toBool());
  QMetaObject::invokeMethod(tile, "clicked");
  EXPECT_EQ(storage->preferences().get_bool("useHandTracking"), true);
  EXPECT_TRUE(settle([&] { return tile->property("on").toBool(); }));
  EXPECT_TRUE(switchShows(tile, true));
  screen.save("hand_gesture_settings.png");
}

TEST_F(SettingsScreens, the_usb_page_lists_the_devices_and_opens_a_card) {
  ScreenWindow screen(1000, 900);
  ASSERT_NE(screen.show("features/settings/DetectUsbView.qml"), nullptr);
  ASSERT_TRUE(settle([&] {
    auto* refresh = screen.find("refreshButton");
    return refresh != nullptr && refresh->isEnabled();
  }));
  QList<QQuickItem*> titles;
  settle([&] {
    titles.clear();
    titles = screen.findAll("usbTitle");
    return titles.size() == 3;
  });
  ASSERT_EQ(titles.size(), 3);
  QStringList shown;
  for (auto* t : titles) shown << t->property("text").toString();
  EXPECT_TRUE(shown.contains("Unknown device"));
  auto buttons = screen.findAll("expandButton");
  ASSERT_FALSE(buttons.isEmpty());
  for (auto* b : buttons) {
    if (b->parentItem()->parentItem()->parentItem()->property("device").toMap()["title"] ==
        "XREAL Air 2 Pro") {
      QMetaObject::invokeMethod(b, "clicked");
    }
  }
  screen.drawFrames(6);
  screen.save("usb_devices.png");
}

// The texts of the buttons the window shows, popups included.
QStringList shown_button_texts(QQuickItem* item) {
  QStringList texts;
  if (item == nullptr || !item->isVisible()) return texts;
  if (item->inherits("QQuickAbstractButton")) texts << item->property("text").toString();
  for (QQuickItem* child : item->childItems()) texts << shown_button_texts(child);
  return texts;
}

TEST_F(SettingsScreens, share_opens_the_save_dialog_on_the_report_in_the_downloads_folder) {
  api.answer<std::string>("glasses_service_usb_devices_to_json",
                          [] { return std::string(R"([{"vendor_id":13080,"product_id":1060}])"); });
  ScreenWindow screen(1000, 720);
  QQuickItem* page = screen.show("features/settings/DetectUsbView.qml");
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(settle([&] {
    auto* refresh = screen.find("refreshButton");
    return refresh != nullptr && refresh->isEnabled();
  }));
  QMetaObject::invokeMethod(screen.find("shareButton"), "clicked");
  QObject* dialog = page->findChild<QObject*>("saveDialog");
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(settle([&] { return dialog->property("visible").toBool(); }));
  EXPECT_TRUE(
      dialog->property("selectedFile").toUrl().toLocalFile().endsWith("/orvelxr_usb_devices.json"));
  const QStringList buttons = shown_button_texts(screen.window()->contentItem());
  EXPECT_TRUE(buttons.contains("Save")) << buttons.join(", ").toStdString();
  EXPECT_FALSE(buttons.contains("Open")) << buttons.join(", ").toStdString();
  screen.save("usb_devices_save_dialog.png");
  QMetaObject::invokeMethod(dialog, "reject");
}

TEST_F(SettingsScreens, the_usb_page_without_devices_says_so) {
  api.answer_value<std::vector<UsbDevice>>("glasses_service_list_usb_devices",
                                           std::vector<UsbDevice>{});
  ScreenWindow screen(1000, 600);
  ASSERT_NE(screen.show("features/settings/DetectUsbView.qml"), nullptr);
  ASSERT_TRUE(settle([&] { return screen.find("noUsbDevices")->isVisible(); }));
  screen.save("usb_devices_empty.png");
}

TEST_F(SettingsScreens, the_app_information_page_as_the_first_page_offers_continue) {
  struct Case {
    int width;
    double buttons;
  };
  for (const Case c : {Case{300, 260}, Case{1000, 400}}) {
    ScreenWindow screen(c.width, 720);
    QQuickItem* page = screen.show("features/settings/AppInfoView.qml");
    ASSERT_NE(page, nullptr);
    EXPECT_DOUBLE_EQ(page->property("buttonWidth").toDouble(), c.buttons);
    auto* docs = screen.find("docsButton");
    EXPECT_TRUE(settle([&] { return docs->width() == c.buttons; })) << docs->width();
    EXPECT_TRUE(screen.find("continueButton")->isVisible());
    if (c.width == 1000) screen.save("app_info.png");
  }
}

TEST_F(SettingsScreens, the_app_information_page_on_top_of_another_has_no_continue_button) {
  ScreenWindow screen(1000, 720);
  QQuickItem* info = pushed_over_settings(screen, "features/settings/AppInfoView.qml");
  ASSERT_NE(info, nullptr);
  QQuickItem* continueButton = app::testing::find_item(info, "continueButton");
  QQuickItem* back = app::testing::find_item(info, "backButton");
  ASSERT_NE(continueButton, nullptr);
  ASSERT_NE(back, nullptr);
  EXPECT_FALSE(continueButton->isVisible());
  EXPECT_TRUE(back->isVisible()) << "the frame's back button closes it";
}

TEST_F(SettingsScreens, the_licence_page_names_the_app_and_its_version) {
  core::addLicenses();
  ScreenWindow screen(1000, 720);
  // Opened from the settings, as the program does, so the picture shows its real background.
  QQuickItem* page = pushed_over_settings(screen, "features/settings/LicensePage.qml");
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(
      app::testing::find_item(page, "licenseVersion")->property("text").toString().startsWith("v"));
  screen.drawFrames(6);
  const QImage shot = screen.save("license_page.png");
  // The light page keeps the dark title bar that its light title is drawn on.
  EXPECT_LT(qGray(shot.pixel(shot.width() - 5, 5)), 80);
  EXPECT_GT(qGray(shot.pixel(shot.width() - 5, shot.height() - 5)), 200);
}

}  // namespace
}  // namespace app::features::settings
