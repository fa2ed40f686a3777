#include <gtest/gtest.h>

#include <QQmlApplicationEngine>
#include <QQuickItem>

#include "app/features/vr_video/remote/remote_browser_model.h"
#include "app/features/vr_video/remote/tests/remote_test_server.h"
#include "app/features/vr_video/tests/gl_screen.h"

namespace app::features::vr_video::remote {
namespace {

constexpr auto kWindow = R"(
import QtQuick
import QtQuick.Controls
import OrvelXr
ApplicationWindow {
    width: 1180; height: 760; visible: true
    color: "#101418"
    RemoteMediaBrowser { objectName: "browser"; anchors.fill: parent; anchors.margins: 16 }
}
)";

RemoteMediaNode video(QString id, QString title, SphereCoverage coverage, StereoLayout stereo,
                      std::int64_t ms) {
  RemoteMediaNode n = testing::node(std::move(id), std::move(title), false);
  n.sphereCoverage = coverage;
  n.stereoLayout = stereo;
  n.durationMs = ms;
  return n;
}

TEST(RemoteBrowserScreen, shows_folders_and_videos_with_their_badges_and_the_trail) {
  VR_VIDEO_WITH_OPENGL();
  testing::ListingClient server("s1");
  server.config_.name = "Living Room";
  server.libraries = {testing::node("L1", "Movies")};
  server.children["L1"] = {
      testing::node("F1", "Trips"),
      video("V1", "Beach walk", SphereCoverage::half, StereoLayout::leftRight, 10925000),
      video("V2", "Alps", SphereCoverage::full, StereoLayout::topBottom, 65000),
      video("V3", "Lecture", SphereCoverage::flat, StereoLayout::mono, 0)};
  RemoteBrowserModel model;
  model.progressFor = [](const RemoteMediaNode& n) { return n.id == "V2" ? 0.4 : 0.0; };
  QQmlApplicationEngine engine;
  QQuickWindow* window = testing::load_gl_window(engine, kWindow);
  ASSERT_NE(window, nullptr);
  app::testing::find_item(window, "browser")->setProperty("model", QVariant::fromValue(&model));
  model.setClient(&server);
  ASSERT_TRUE(test_support::eventually([&] {
    QCoreApplication::processEvents();
    return !model.loading();
  }));
  model.openCard(0);
  ASSERT_TRUE(test_support::eventually([&] {
    QCoreApplication::processEvents();
    return !model.loading() && model.nodes().size() == 4;
  }));
  model.setQuality(StreamQuality::p720);
  EXPECT_EQ(app::testing::find_item(window, "backButton")->isVisible(), true);
  // The pointer over a video card veils it with a play button; folders get none.
  QQuickItem* veil = nullptr;
  ASSERT_TRUE(test_support::eventually([&] {
    QCoreApplication::processEvents();
    veil = app::testing::find_item(window, "playVeil_1");
    return veil != nullptr && veil->width() > 0;
  }));
  const QPointF over = veil->mapToScene(QPointF(veil->width() / 2, veil->height() / 2));
  QMouseEvent move(QEvent::MouseMove, over, window->mapToGlobal(over), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(window, &move);
  EXPECT_TRUE(test_support::eventually([&] {
    QCoreApplication::processEvents();
    return veil->isVisible();
  }));
  EXPECT_FALSE(app::testing::find_item(window, "playVeil_0")->isVisible());
  QImage picture;
  ASSERT_TRUE(testing::grab_until(window, picture, [](const QImage& p) { return !p.isNull(); }));
  EXPECT_TRUE(picture.save(app::testing::screenshot_folder() +
                           QStringLiteral("/vr_lobby_remote_browser.png")));
}

TEST(RemoteBrowserScreen, a_load_shows_a_spinner_and_a_failure_offers_a_retry) {
  VR_VIDEO_WITH_OPENGL();
  testing::ListingClient server("s1");
  server.config_.name = "Living Room";
  server.fail = true;
  server.delay = std::chrono::milliseconds(400);
  RemoteBrowserModel model;
  QQmlApplicationEngine engine;
  QQuickWindow* window = testing::load_gl_window(engine, kWindow);
  ASSERT_NE(window, nullptr);
  app::testing::find_item(window, "browser")->setProperty("model", QVariant::fromValue(&model));
  model.setClient(&server);
  QCoreApplication::processEvents();
  EXPECT_TRUE(app::testing::find_item(window, "loadingSpinner")->isVisible());
  EXPECT_FALSE(app::testing::find_item(window, "retryButton")->isVisible());
  QQuickItem* retry = app::testing::find_item(window, "retryButton");
  ASSERT_TRUE(test_support::eventually([&] {
    QCoreApplication::processEvents();
    return retry->isVisible();
  }));
  EXPECT_FALSE(app::testing::find_item(window, "loadingSpinner")->isVisible());
  EXPECT_EQ(app::testing::find_item(window, "panelText")->property("text").toString(),
            "Network error: down");
  QImage picture;
  ASSERT_TRUE(testing::grab_until(window, picture, [](const QImage& p) { return !p.isNull(); }));
  EXPECT_TRUE(picture.save(app::testing::screenshot_folder() +
                           QStringLiteral("/vr_lobby_remote_browser_error.png")));

  server.fail = false;
  testing::click_item(window, retry);
  EXPECT_EQ(server.calls, (QStringList{"libraries", "libraries"}));
  ASSERT_TRUE(test_support::eventually([&] {
    QCoreApplication::processEvents();
    return !model.loading();
  }));
  EXPECT_FALSE(retry->isVisible());
  EXPECT_EQ(app::testing::find_item(window, "panelText")->property("text").toString(),
            "No video libraries found on this server");
}

}  // namespace
}  // namespace app::features::vr_video::remote
