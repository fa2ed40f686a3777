// The WebXR screen drawn offscreen and saved for a person to look at, with its drawer entries.
#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>

#include <QUdpSocket>

#include <bit>

#include "app/features/webxr/webxr_host_controller.h"
#include "app/testing/document_window.h"
#include "app/testing/fake_glasses_renderer.h"
#include "app/testing/opentrack_datagram.h"

Q_IMPORT_QML_PLUGIN(OrvelXrPlugin)

namespace app::features::webxr {
namespace {

using app::testing::DocumentWindow;

constexpr char kPage[] = R"(
import QtQuick
import QtQuick.Controls
import OrvelXr

AppWindow {
    width: 1000
    height: 700
    visible: true
    StackView {
        anchors.fill: parent
        initialItem: WebXRView { controller: webxr }
    }
}
)";

TEST(WebXRScreen, an_entered_session_shows_the_active_dot_and_the_received_pose) {
  QUdpSocket probe;
  probe.bind(QHostAddress::LocalHost, 0);
  const quint16 port = probe.localPort();
  probe.close();
  auto renderer = std::make_shared<app::testing::FakeGlassesRenderer>();
  const services::native::ArDevice glasses{
      "xreal-1", "XREAL Air 2 Pro",
      "XREAL",   0x3318,
      0x0432,    ar_driver_utils::ArDeviceType(ar_driver_utils::ar_device::Xreal{})};
  WebXRHostController webxr(renderer, glasses, port);
  DocumentWindow screen;
  screen.context().setContextProperty("webxr", &webxr);
  ASSERT_TRUE(screen.load(kPage));

  webxr.enterVr();
  auto* banner = screen.find("connectingBanner");
  ASSERT_NE(banner, nullptr);
  ASSERT_TRUE(DocumentWindow::until([&] { return banner->isVisible(); }));
  EXPECT_TRUE(screen.save("webxr_waiting"));

  renderer->setConnected(true);
  const QByteArray datagram = app::testing::opentrack_datagram({0, 0, 0, -30.0, 12.5, 2.0});
  QUdpSocket sender;
  sender.writeDatagram(datagram, QHostAddress::LocalHost, port);
  auto* dot = screen.find("glassesActiveDot");
  ASSERT_NE(dot, nullptr);
  ASSERT_TRUE(DocumentWindow::until(
      [&] { return dot->isVisible() && webxr.lastPose().value("yaw").toDouble() == 30.0; }));
  EXPECT_TRUE(screen.save("webxr_tracking"));

  // The browser is shown by its file: the screen's own drawer entries still reach it.
  QObject* drawer = screen.window().findChild<QObject*>("webxrDrawer");
  ASSERT_NE(drawer, nullptr);
  QMetaObject::invokeMethod(drawer, "open");
  ASSERT_TRUE(DocumentWindow::until([&] {
    QQuickItem* tracking = screen.find("headTrackingEntry");
    QQuickItem* hotkeys = screen.find("manageHotkeysEntry");
    return drawer->property("position").toDouble() == 1.0 && tracking && tracking->isVisible() &&
           hotkeys && hotkeys->isVisible();
  }));
  EXPECT_TRUE(screen.save("webxr_drawer"));
}

}  // namespace
}  // namespace app::features::webxr
