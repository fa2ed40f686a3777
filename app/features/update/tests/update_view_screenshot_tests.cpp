// The blocking update page drawn offscreen and saved for a person to look at.
#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>

#include <QImage>

#include "app/testing/offscreen_window.h"

Q_IMPORT_QML_PLUGIN(OrvelXrPlugin)

namespace app::features::update {
namespace {

using app::testing::screenshot_folder;
using app::testing::settle;

constexpr char kPage[] = R"(
import QtQuick
import QtQuick.Controls
import OrvelXr

AppWindow {
    id: window
    width: 1280
    height: 720
    visible: true
    property alias status: fake
    QtObject {
        id: fake
        objectName: "fakeUpdates"
        property bool hasStatus: true
        property string statusType: "updateAvailable"
        property string statusMessage: "Update available"
        function startCheck(inBackground) {}
    }
    StackView {
        anchors.fill: parent
        initialItem: UpdateView {
            service: fake
            item: ({ displayVersion: "1.4.0",
                     description: "Faster start of the AR space.\nVirtual displays keep their place.\n<b>Not bold</b>: notes are plain text." })
        }
    }
}
)";

TEST(UpdateViewScreenshot, the_update_page_is_saved_while_available_and_while_downloading) {
  QQmlApplicationEngine engine;
  QQuickWindow* window = app::testing::load_offscreen_window(engine, kPage);
  ASSERT_NE(window, nullptr);
  settle();
  const QImage available = window->grabWindow();
  ASSERT_EQ(available.size(), QSize(1280, 720));
  EXPECT_TRUE(available.save(screenshot_folder() + QStringLiteral("/update_view_available.png")));

  QObject* fake = window->findChild<QObject*>(QStringLiteral("fakeUpdates"));
  ASSERT_NE(fake, nullptr);
  fake->setProperty("statusType", QStringLiteral("updateDownloaded"));
  fake->setProperty("statusMessage", QStringLiteral("Downloading update"));
  settle();
  const QImage downloading = window->grabWindow();
  EXPECT_TRUE(
      downloading.save(screenshot_folder() + QStringLiteral("/update_view_downloading.png")));
  EXPECT_NE(available, downloading);
}

}  // namespace
}  // namespace app::features::update
