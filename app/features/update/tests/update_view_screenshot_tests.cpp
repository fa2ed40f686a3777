// The blocking update page drawn offscreen and saved for a person to look at.
#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include "app/core/l10n/s.h"
#include "shared/test_support/eventually.h"

Q_IMPORT_QML_PLUGIN(OrvelXrPlugin)

namespace app::features::update {
namespace {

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

QString screenshot_folder() {
  const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
  QDir().mkpath(folder);
  return folder;
}

// Lets the window draw what it was told, spinners included.
void settle() {
  (void)test_support::eventually(
      [] {
        QCoreApplication::processEvents();
        return false;
      },
      std::chrono::milliseconds(400));
}

TEST(UpdateViewScreenshot, the_update_page_is_saved_while_available_and_while_downloading) {
  QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  QQuickStyle::setStyle(QStringLiteral("Material"));
  core::l10n::S::instance().preheat(QStringLiteral("en"));
  QQmlApplicationEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/"));
  engine.loadData(kPage);
  ASSERT_FALSE(engine.rootObjects().isEmpty());
  auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().front());
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(test_support::eventually([&] {
    QCoreApplication::processEvents();
    return window->isExposed();
  }));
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
