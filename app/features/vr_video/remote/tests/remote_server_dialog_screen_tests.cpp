#include <gtest/gtest.h>

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QTimer>

#include <QCoro/QCoroTask>

#include "app/core/signal_or_gone.h"
#include "app/features/vr_video/remote/remote_server_dialog_state.h"
#include "app/features/vr_video/tests/gl_screen.h"

namespace app::features::vr_video::remote {
namespace {

constexpr auto kWindow = R"(
import QtQuick
import QtQuick.Controls
import OrvelXr
ApplicationWindow {
    width: 640; height: 720; visible: true
    color: "#101418"
    RemoteServerDialog { objectName: "dialog"; anchors.centerIn: parent }
}
)";

RemoteServerConfig server(QString id, QString name, RemoteSourceType type, QString user) {
  RemoteServerConfig c;
  c.id = std::move(id);
  c.name = std::move(name);
  c.type = type;
  c.username = std::move(user);
  c.baseUrl = "http://192.168.1.20:8096";
  return c;
}

struct DialogWindow {
  QQuickWindow* window = nullptr;
  QQuickItem* dialog = nullptr;
};

// The dialog drawn in a window of its own, working for `state`; no dialog when it did not load.
DialogWindow show_dialog(QQmlApplicationEngine& engine, RemoteServerDialogState& state) {
  DialogWindow shown;
  shown.window = testing::load_gl_window(engine, kWindow);
  if (shown.window == nullptr) return shown;
  shown.dialog = app::testing::find_item(shown.window, "dialog");
  if (shown.dialog != nullptr) shown.dialog->setProperty("controller", QVariant::fromValue(&state));
  return shown;
}

// Whether `item` is drawn wholly inside `frame`, so that nothing of it is cut off.
bool within(QQuickItem* frame, QQuickItem* item) {
  const QRectF box = item->mapRectToItem(frame, QRectF(0, 0, item->width(), item->height()));
  return item->isVisible() && QRectF(0, 0, frame->width(), frame->height()).contains(box);
}

TEST(RemoteServerDialogScreen, shows_saved_servers_and_the_check_of_an_empty_address) {
  VR_VIDEO_WITH_OPENGL();
  RemoteServerDialogState state({server("a", "Living Room", RemoteSourceType::jellyfin, "ann"),
                                 server("plex_b", "Attic", RemoteSourceType::plex, "Token Auth")},
                                {});
  QQmlApplicationEngine engine;
  const DialogWindow shown = show_dialog(engine, state);
  QQuickWindow* window = shown.window;
  QQuickItem* dialog = shown.dialog;
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(test_support::eventually([&] {
    QCoreApplication::processEvents();
    return app::testing::find_item(window, "serverRow_plex_b") != nullptr;
  }));
  QMetaObject::invokeMethod(&state, "submit");
  QQuickItem* error = nullptr;
  ASSERT_TRUE(test_support::eventually([&] {
    QCoreApplication::processEvents();
    error = app::testing::find_item(window, "errorBox");
    return error != nullptr && error->isVisible();
  }));
  EXPECT_EQ(state.errorText(), "Please enter a server URL");
  // The Jellyfin fields with the error fill more than the dialog: the buttons stay in view
  // below the part that scrolls, and the message is scrolled into view.
  QQuickItem* connect = app::testing::find_item(window, "connectButton");
  QQuickItem* scroller = app::testing::find_item(window, "contentScroller");
  ASSERT_NE(connect, nullptr);
  ASSERT_NE(scroller, nullptr);
  EXPECT_TRUE(test_support::eventually([&] {
    QCoreApplication::processEvents();
    // Laid out below the fields, not where it stood while hidden.
    return error->y() > 0 && within(dialog, connect) && within(scroller, error);
  }));
  QImage picture;
  ASSERT_TRUE(testing::grab_until(window, picture, [](const QImage& p) { return !p.isNull(); }));
  EXPECT_TRUE(picture.save(app::testing::screenshot_folder() +
                           QStringLiteral("/vr_lobby_server_dialog.png")));

  state.setKindIndex(1);
  test_support::eventually(
      [] {
        QCoreApplication::processEvents();
        return false;
      },
      std::chrono::milliseconds(200));
  EXPECT_TRUE(within(dialog, connect));
  ASSERT_TRUE(testing::grab_until(window, picture, [](const QImage& p) { return !p.isNull(); }));
  EXPECT_TRUE(picture.save(app::testing::screenshot_folder() +
                           QStringLiteral("/vr_lobby_server_dialog_plex.png")));
}

TEST(RemoteServerDialogScreen, the_fields_and_buttons_wait_while_the_sign_in_runs) {
  VR_VIDEO_WITH_OPENGL();
  // The sign-in runs until the test lets it end.
  QTimer answer;
  answer.setSingleShot(true);
  bool answered = false;
  RemoteServerDialogState state(
      {}, {},
      [&](RemoteSourceType, QString, QString, QString,
          QString) -> QCoro::Task<RemoteResult<RemoteServerConfig>> {
        co_await core::signal_or_gone(&answer, &QTimer::timeout);
        answered = true;
        co_return tl::unexpected(RemoteMediaException{{}, "Network error: down", {}});
      });
  QQmlApplicationEngine engine;
  const DialogWindow shown = show_dialog(engine, state);
  QQuickWindow* window = shown.window;
  QQuickItem* dialog = shown.dialog;
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(dialog->property("busy").toBool());
  state.serverUrl = "http://192.168.1.20:8096";
  state.username = "ann";
  state.password = "secret";
  QMetaObject::invokeMethod(&state, "submit");
  ASSERT_TRUE(state.connecting());
  EXPECT_TRUE(test_support::eventually([&] {
    QCoreApplication::processEvents();
    return dialog->property("busy").toBool();
  }));
  EXPECT_TRUE(app::testing::find_item(window, "connectSpinner")->isVisible());
  state.close();
  answer.start(0);
  EXPECT_TRUE(test_support::eventually([&] {
    QCoreApplication::processEvents();
    return answered;
  }));
}

TEST(RemoteServerDialogScreen, secret_fields_show_bullets_until_their_button_shows_the_text) {
  VR_VIDEO_WITH_OPENGL();
  RemoteServerDialogState state({}, {});
  state.password = " pass ";
  QQmlApplicationEngine engine;
  const DialogWindow shown = show_dialog(engine, state);
  QQuickWindow* window = shown.window;
  QQuickItem* dialog = shown.dialog;
  ASSERT_NE(dialog, nullptr);
  QQuickItem* field = app::testing::find_item(window, "passwordField");
  ASSERT_NE(field, nullptr);
  QQuickItem* input = app::testing::find_item(field, "passwordInput");
  QQuickItem* toggle = app::testing::find_item(field, "showHideButton");
  ASSERT_NE(input, nullptr);
  ASSERT_NE(toggle, nullptr);
  ASSERT_TRUE(test_support::eventually([&] {
    QCoreApplication::processEvents();
    return toggle->isVisible() && toggle->width() > 0;
  }));
  const auto echo = [&] { return input->property("echoMode").toInt(); };
  constexpr int kNormal = 0, kPassword = 2;  // TextInput's echo modes
  EXPECT_EQ(echo(), kPassword);
  EXPECT_EQ(input->property("displayText").toString(), QString(6, QChar(0x2022)));
  testing::click_item(window, toggle);
  EXPECT_EQ(echo(), kNormal);
  EXPECT_EQ(input->property("displayText").toString(), " pass ");
  testing::click_item(window, toggle);
  EXPECT_EQ(echo(), kPassword);
  EXPECT_EQ(state.password, " pass ");
}

}  // namespace
}  // namespace app::features::vr_video::remote
