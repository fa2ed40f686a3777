// The game-mode screens drawn offscreen and saved for a person to look at.
#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>

#include <QScopeGuard>

#include <QCoro/QCoroTask>

#include "app/core/l10n/s.h"
#include "app/features/game_mode/game_mode_connection_controller.h"
#include "app/features/game_mode/gamepad_controller.h"
#include "app/features/game_mode/gaming_mode_controller.h"
#include "app/features/game_mode/vr_to_3d_config_controller.h"
#include "app/services/native/testing/fake_native_core_api.h"
#include "app/testing/document_window.h"
#include "app/testing/fake_glasses_renderer.h"
#include "shared/test_support/temp_folder.h"

Q_IMPORT_QML_PLUGIN(OrvelXrPlugin)

namespace app::features::game_mode {
namespace {

using app::testing::DocumentWindow;

QByteArray page(const char* body, int width = 900, int height = 1000) {
  return QStringLiteral(R"(
import QtQuick
import QtQuick.Controls
import OrvelXr

AppWindow {
    width: %1
    height: %2
    visible: true
    StackView {
        anchors.fill: parent
        initialItem: %3
    }
}
)")
      .arg(width)
      .arg(height)
      .arg(QString::fromLatin1(body))
      .toUtf8();
}

TEST(GameModeScreens, the_gamepad_screen_shows_the_running_server) {
  services::native::testing::FakeNativeCoreApi api;
  api.answer_value<bool>("vigem_service_is_connected", true);
  GamepadLinks links;
  links.pad = bridgedVirtualPad(api, api.make_handle<services::native::VigemServiceTag>());
  links.driverVersion = []() -> QCoro::Task<std::optional<QString>> { co_return "uinput"; };
  links.presentError = [](const QString&) {};
  auto owned = std::make_unique<GamepadController>(links);
  GamepadController& pad = *owned;
  // The pad's last replies arrive on the event loop, while the fake still answers.
  auto settle = qScopeGuard([&] {
    owned.reset();
    DocumentWindow::until([&] { return api.calls_named("vigem_service_disconnect") >= 2; });
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
  });

  DocumentWindow screen;
  screen.context().setContextProperty("pad", &pad);
  ASSERT_TRUE(screen.load(page("GamepadView { controller: pad }", 900, 600)));
  auto* body = screen.find("gamepadReadyBody");
  ASSERT_NE(body, nullptr);
  ASSERT_TRUE(DocumentWindow::until([&] { return body->isVisible(); }));
  pad.setHost(QStringLiteral("127.0.0.1"));
  pad.setPort(QStringLiteral("47311"));
  QCoro::waitFor(pad._listenToUdpGamepadInputs());
  ASSERT_TRUE(pad.serverRunning());
  EXPECT_TRUE(screen.save("game_mode_gamepad_running"));
  QCoro::waitFor(pad._stopUdpGamepadServer());
}

TEST(GameModeScreens, the_gamepad_screen_without_a_driver_offers_the_install) {
  GamepadLinks links;
  links.driverVersion = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
  GamepadController pad(links);
  DocumentWindow screen;
  screen.context().setContextProperty("pad", &pad);
  ASSERT_TRUE(screen.load(page("GamepadView { controller: pad }", 900, 500)));
  auto* body = screen.find("gamepadInstallBody");
  ASSERT_NE(body, nullptr);
  ASSERT_TRUE(DocumentWindow::until([&] { return body->isVisible(); }));
  EXPECT_TRUE(screen.find("gamepadInstallText")
                  ->property("text")
                  .toString()
                  .startsWith(QStringLiteral("This user may not open /dev/uinput")));
  EXPECT_TRUE(screen.save("game_mode_gamepad_install"));
}

TEST(GameModeScreens, the_gamepad_screen_says_when_the_uinput_node_is_missing) {
  GamepadLinks links;
  links.driverVersion = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
  links.driverNodeMissing = [] { return true; };
  GamepadController pad(links);
  DocumentWindow screen;
  screen.context().setContextProperty("pad", &pad);
  ASSERT_TRUE(screen.load(page("GamepadView { controller: pad }", 900, 500)));
  auto* body = screen.find("gamepadInstallBody");
  ASSERT_NE(body, nullptr);
  ASSERT_TRUE(DocumentWindow::until([&] { return body->isVisible(); }));
  EXPECT_TRUE(screen.find("gamepadInstallText")
                  ->property("text")
                  .toString()
                  .startsWith(QStringLiteral("There is no /dev/uinput on this system")));
  EXPECT_TRUE(screen.save("game_mode_gamepad_no_uinput"));
}

TEST(GameModeScreens, the_connection_screen_follows_the_calibration) {
  auto renderer = std::make_shared<app::testing::FakeGlassesRenderer>();
  GameModeConnectionController::Links links;
  links.renderer = renderer;
  links.presentError = [](const QString&) {};
  links.afterFrame = [](std::function<void()>) {};
  services::native::ArDevice device;
  device.name = "XREAL One Pro";
  GameModeConnectionController connection(
      links, device,
      {"steamVR", "SteamVR", "\U0001F3AE", services::ArServerType::udp,
       services::NetworkProtocolConfig{}});
  connection.open();
  DocumentWindow screen;
  screen.context().setContextProperty("connection", &connection);
  ASSERT_TRUE(screen.load(page("GameModeConnectionView { controller: connection }", 900, 900)));
  auto* waiting = screen.find("connectingPanel");
  ASSERT_NE(waiting, nullptr);
  ASSERT_TRUE(DocumentWindow::until([&] { return waiting->isVisible(); }));
  EXPECT_TRUE(screen.save("game_mode_connection_waiting"));

  namespace fe = ar_driver_utils::fusion_event;
  renderer->setConnected(true);
  renderer->push(ar_driver_utils::FusionEvent{fe::GlassConnected{"XREAL One Pro"}});
  renderer->push(ar_driver_utils::FusionEvent{fe::CalibrationStarted{true}});
  renderer->push(ar_driver_utils::FusionEvent{fe::CalibrationProgress{0.5f}});
  auto* progress = screen.find("progressPanel");
  ASSERT_NE(progress, nullptr);
  ASSERT_TRUE(DocumentWindow::until([&] { return progress->isVisible(); }));
  EXPECT_TRUE(screen.save("game_mode_connection_calibrating"));
}

TEST(GameModeScreens, the_game_mode_screen_shows_the_handlers_and_the_driver) {
  test_support::TempFolder folder;
  folder.write("steam/drivers/vrto3d/driver.vrdrivermanifest", "{}");
  services::native::testing::FakeNativeCoreApi api;
  services::StorageService storage(api);
  storage.init(std::make_shared<core::Preferences>(folder / "prefs.json"));
  const QString config = QString::fromStdString((folder / "cfg").string());
  Vrto3dJsonManager json([config] { return SteamVrDriverResult::withConfigPath(config); });
  json.init();
  GamingModeLinks links;
  links.storage = &storage;
  links.json = &json;
  links.detect = [&folder] {
    SteamVrDriverResult info;
    info.steamvrDriverPath = QString::fromStdString((folder / "steam/drivers").string());
    info.vrto3dPath = QString::fromStdString((folder / "steam/drivers/vrto3d").string());
    info.vrto3dVersion = SemanticVersion::parse("5.1.0");
    info.vrto3dConfigPath = QString::fromStdString((folder / "cfg").string());
    return info;
  };
  links.afterFrame = [](std::function<void()>) {};
  GamingModeController gaming(links);
  services::native::ArDevice device;
  device.name = "XREAL One Pro";
  gaming.setDevice(QVariant::fromValue(device));
  gaming.open();
  gaming.toggleDriverArea();

  DocumentWindow screen;
  screen.context().setContextProperty("gaming", &gaming);
  ASSERT_TRUE(screen.load(page("GamingModeView { controller: gaming }", 1000, 1100)));
  auto* chips = screen.find("driverChips");
  ASSERT_NE(chips, nullptr);
  ASSERT_TRUE(DocumentWindow::until([&] { return chips->isVisible(); }));
  // The version badge keeps clear of the title before it.
  auto* title = screen.find("driverTitle");
  auto* badge = screen.find("driverBadge");
  ASSERT_NE(title, nullptr);
  ASSERT_NE(badge, nullptr);
  const QRectF title_box = title->mapRectToScene(title->boundingRect());
  const QRectF badge_box = badge->mapRectToScene(badge->boundingRect());
  EXPECT_GE(badge_box.left() - title_box.right(), 6.0);
  EXPECT_TRUE(screen.save("game_mode_view"));

  // The editors hand their texts as typed to the controller, whose parsing makes the records.
  QObject* endpoint = screen.window().findChild<QObject*>("endpointDialog");
  ASSERT_NE(endpoint, nullptr);
  endpoint->setProperty("kind", "opentrack");
  QMetaObject::invokeMethod(endpoint, "open");
  ASSERT_TRUE(DocumentWindow::until([&] { return screen.find("endpointSave") != nullptr; }));
  screen.find("endpointHost")->setProperty("text", "10.0.0.5");
  screen.find("endpointPort")->setProperty("text", " 4343 ");
  QMetaObject::invokeMethod(screen.find("endpointSave"), "clicked");
  EXPECT_EQ(storage.openTrackConfig(), (services::NetworkProtocolConfig{"10.0.0.5", 4343}));

  QObject* mouse = screen.window().findChild<QObject*>("MouseEventHandlerConfigEditDialog");
  ASSERT_NE(mouse, nullptr);
  QMetaObject::invokeMethod(mouse, "open");
  ASSERT_TRUE(DocumentWindow::until([&] { return screen.find("mouseSave") != nullptr; }));
  screen.find("sensitivityField")->setProperty("text", " 1e3 ");
  QMetaObject::invokeMethod(screen.find("mouseSave"), "clicked");
  EXPECT_EQ(storage.mouseEventHandlerConfig(), (services::MouseEventHandlerConfig{1000.0, false}));
}

TEST(GameModeScreens, the_configuration_editor_shows_the_file_in_sections) {
  test_support::TempFolder folder;
  folder.write("cfg/default_config.json", "{}");
  const QString config = QString::fromStdString((folder / "cfg").string());
  Vrto3dJsonManager json([config] { return SteamVrDriverResult::withConfigPath(config); });
  json.init();
  ASSERT_TRUE(json.resetToDefaults());
  ConfigEditorLinks links;
  links.json = &json;
  links.presentError = [](const QString&) {};
  links.presentSuccess = [](const QString&) {};
  links.chosenDisplay = [](const auto&) {
    return std::optional(std::tuple(QStringLiteral("XREAL One Pro"), 3840, 1080));
  };
  VrTo3dConfigController editor(links);
  DocumentWindow screen;
  screen.context().setContextProperty("editor", &editor);
  ASSERT_TRUE(screen.load(page("VrTo3dConfigManager { controller: editor }", 1000, 2400)));
  auto* body = screen.find("configBody");
  ASSERT_NE(body, nullptr);
  ASSERT_TRUE(DocumentWindow::until([&] { return body->isVisible(); }));
  auto* card = screen.find("displayCardText");
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->property("text").toString(), "XREAL One Pro (3840x1080) (Index:0)");
  // An off switch still draws its knob, so off and on can be told apart.
  for (const char* name :
       {"autoLaunchSwitch", "flagSwitch_async_enable", "flagSwitch_yaw_enable"}) {
    auto* toggle = screen.find(name);
    ASSERT_NE(toggle, nullptr) << name;
    EXPECT_FALSE(toggle->property("checked").toBool()) << name;
    auto* indicator = toggle->property("indicator").value<QQuickItem*>();
    ASSERT_NE(indicator, nullptr) << name;
    auto* knob = indicator->property("handle").value<QQuickItem*>();
    ASSERT_NE(knob, nullptr) << name;
    EXPECT_TRUE(knob->isVisible() && knob->width() > 0) << name;
  }
  EXPECT_TRUE(screen.save("game_mode_config_editor"));
}

// In German the gamepad's word buttons and the kinds of a key take the table's texts; keys and
// buttons printed on the pad keep their names.
TEST(GameModeScreens, the_configuration_editor_in_german_names_buttons_and_kinds_in_german) {
  core::l10n::S::instance().preheat(QStringLiteral("de"));
  const auto english = qScopeGuard([] { core::l10n::S::instance().preheat(QStringLiteral("en")); });
  const auto label = [](const QVariantList& choices, const char* name) {
    for (const QVariant& choice : choices) {
      if (choice.toMap().value("name").toString() == QLatin1String(name))
        return choice.toMap().value("label").toString();
    }
    return QString();
  };
  EXPECT_EQ(label(VrTo3dConfigController::keyChoices(), "XINPUT_GAMEPAD_RIGHT_THUMB"),
            "RECHTER STICK");
  EXPECT_EQ(label(VrTo3dConfigController::keyChoices(), "XINPUT_GAMEPAD_DPAD_UP"),
            "STEUERKREUZ OBEN");
  EXPECT_EQ(label(VrTo3dConfigController::keyChoices(), "XINPUT_GAMEPAD_GUIDE"), "GUIDE");
  EXPECT_EQ(label(VrTo3dConfigController::keyChoices(), "VK_NUMPAD5"), "NUMPAD5");
  EXPECT_EQ(label(VrTo3dConfigController::kindChoices(), "toggle"), "Umschalten");
  EXPECT_EQ(label(VrTo3dConfigController::kindChoices(), "hold"), "Halten");

  test_support::TempFolder folder;
  folder.write("cfg/default_config.json", "{}");
  const QString config = QString::fromStdString((folder / "cfg").string());
  Vrto3dJsonManager json([config] { return SteamVrDriverResult::withConfigPath(config); });
  json.init();
  ASSERT_TRUE(json.resetToDefaults());
  ConfigEditorLinks links;
  links.json = &json;
  links.presentError = [](const QString&) {};
  links.presentSuccess = [](const QString&) {};
  links.chosenDisplay = [](const auto&) {
    return std::optional(std::tuple(QStringLiteral("XREAL One Pro"), 3840, 1080));
  };
  VrTo3dConfigController editor(links);
  editor._loadConfig();
  const QVariantList settings = editor.userSettings();
  ASSERT_GE(settings.size(), 2);
  EXPECT_TRUE(settings[1].toMap().value("subtitle").toString().endsWith("Umschalten"))
      << settings[1].toMap().value("subtitle").toString().toStdString();
  DocumentWindow screen;
  screen.context().setContextProperty("editor", &editor);
  ASSERT_TRUE(screen.load(page("VrTo3dConfigManager { controller: editor }", 1000, 2400)));
  auto* body = screen.find("configBody");
  ASSERT_NE(body, nullptr);
  ASSERT_TRUE(DocumentWindow::until([&] { return body->isVisible(); }));
  EXPECT_TRUE(screen.save("game_mode_config_editor_de"));
}

TEST(GameModeScreens, the_actions_drawer_keeps_the_whole_german_texts) {
  core::l10n::S::instance().preheat(QStringLiteral("de"));
  auto english = qScopeGuard([] { core::l10n::S::instance().preheat(QStringLiteral("en")); });
  test_support::TempFolder folder;
  folder.write("cfg/default_config.json", "{}");
  const QString config = QString::fromStdString((folder / "cfg").string());
  Vrto3dJsonManager json([config] { return SteamVrDriverResult::withConfigPath(config); });
  json.init();
  ConfigEditorLinks links;
  links.json = &json;
  links.presentError = [](const QString&) {};
  links.presentSuccess = [](const QString&) {};
  links.chosenDisplay = [](const auto&) { return std::nullopt; };
  VrTo3dConfigController editor(links);
  DocumentWindow screen;
  screen.context().setContextProperty("editor", &editor);
  ASSERT_TRUE(screen.load(page("VrTo3dConfigManager { controller: editor }", 900, 700)));
  auto* button = screen.find("actionsButton");
  ASSERT_NE(button, nullptr);
  QMetaObject::invokeMethod(button, "clicked");
  QQuickItem* last = nullptr;
  ASSERT_TRUE(DocumentWindow::until([&] {
    last = screen.find("actionEntry_reset");
    // Until the drawer has slid wholly into the window.
    return last != nullptr && last->isVisible() && last->width() > 0 &&
           last->mapToScene(QPointF(last->width(), 0)).x() <= 900 - 16;
  }));
  QQuickItem* drawer = last->parentItem();
  for (const char* act : {"save", "reload", "folder", "reset"}) {
    auto* entry = screen.find((std::string("actionEntry_") + act).c_str());
    ASSERT_NE(entry, nullptr) << act;
    for (const char* part : {"actionTitle", "actionDescription"}) {
      auto* label = app::testing::find_item(entry, QString::fromLatin1(part));
      ASSERT_NE(label, nullptr) << act << " " << part;
      const double shown = label->property("contentWidth").toDouble();
      EXPECT_LE(shown, label->width() + 0.5) << act << " " << part << " runs past its line";
      const QPointF end = label->mapToItem(drawer, QPointF(label->width(), label->height()));
      EXPECT_LE(end.x(), drawer->width() + 0.5) << act << " " << part << " ends outside";
    }
  }
  EXPECT_TRUE(screen.save("game_mode_actions_drawer_de"));
}

}  // namespace
}  // namespace app::features::game_mode
