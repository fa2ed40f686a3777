// The file-download dialog in a window: the choice of file, the download with its file name and
// progress, and a failed download with its close button; each view saved as a screenshot.
#include <QtQml/qqmlextensionplugin.h>

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include "app/core/l10n/s.h"
#include "app/testing/quick_screens.h"
#include "shared/test_support/eventually.h"

Q_IMPORT_QML_PLUGIN(OrvelXrPlugin)

namespace app::core {
namespace {

bool settle(const std::function<bool()>& ready) {
  return test_support::eventually([&] {
    QCoreApplication::processEvents();
    return ready();
  });
}

// What the window shows, once it has drawn a few frames, as `name` in the screenshots folder.
void save(QQuickWindow* window, const QString& name) {
  int frames = 0;
  const auto counted = QObject::connect(window, &QQuickWindow::frameSwapped, [&] { ++frames; });
  settle([&] {
    window->update();
    return frames >= 4;
  });
  QObject::disconnect(counted);
  window->grabWindow().save(app::testing::screenshot_folder() + QLatin1Char('/') + name);
}

TEST(FileDownloadDialog, shows_the_choice_the_progress_and_a_failure) {
  l10n::S::instance().preheat(QString("en"));
  QQmlApplicationEngine engine;
  QQuickWindow* window = app::testing::load_window(engine, R"(
    import QtQuick
    import OrvelXr
    AppWindow {
      width: 700; height: 420; visible: true
      FileDownloadDialog {
        objectName: "dialog"
        visible: true
        property int asked: -1
        onDownload: (index) => asked = index
        items: [{title: "Stable Release: v1.2.0", subtitle: "Release Date: 2026-11-02",
                 fileName: "vrto3d-linux64.tar.gz"},
                {title: "Pre-Release: v1.3.0-b", subtitle: "Release Date: 2026-12-20",
                 fileName: "vrto3d-linux64.tar.gz"}]
      }
    })");
  ASSERT_NE(window, nullptr);
  QObject* dialog = engine.rootObjects().front()->findChild<QObject*>("dialog");
  ASSERT_NE(dialog, nullptr);
  const auto shown = [&](const char* name) {
    QQuickItem* item = app::testing::find_item(window, QString::fromLatin1(name));
    return item != nullptr && item->isVisible();
  };
  ASSERT_TRUE(settle([&] { return dialog->property("opened").toBool(); }));  // faded in
  ASSERT_TRUE(shown("downloadButton"));
  EXPECT_EQ(dialog->property("title").toString(), "Download File");
  EXPECT_FALSE(shown("downloadFileName"));
  // The owner hears which item to download; the second item is chosen first.
  dialog->setProperty("chosen", 1);
  QMetaObject::invokeMethod(app::testing::find_item(window, "downloadButton"), "clicked");
  EXPECT_EQ(dialog->property("asked").toInt(), 1);
  save(window, "file_download_dialog_choice.png");

  dialog->setProperty("downloading", true);
  dialog->setProperty("progress", 0.42);
  ASSERT_TRUE(settle([&] { return shown("downloadFileName"); }));
  EXPECT_EQ(dialog->property("title").toString(), "Downloading");
  EXPECT_FALSE(shown("downloadButton"));
  EXPECT_TRUE(shown("downloadPercent"));
  save(window, "file_download_dialog_progress.png");

  dialog->setProperty("downloading", false);
  dialog->setProperty("error", "The file does not match its SHA-256");
  ASSERT_TRUE(settle([&] { return shown("downloadError"); }));
  EXPECT_EQ(dialog->property("title").toString(), "Download failed");
  EXPECT_FALSE(shown("downloadPercent"));
  EXPECT_FALSE(shown("downloadButton"));
  save(window, "file_download_dialog_failed.png");
}

}  // namespace
}  // namespace app::core
