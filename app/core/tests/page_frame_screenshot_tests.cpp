// The page frame with a message and a dialog, drawn offscreen and saved for a person to look at.
#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <chrono>

#include "app/core/dialogs/presenters.h"
#include "shared/test_support/eventually.h"

Q_IMPORT_QML_PLUGIN(OrvelXrPlugin)

namespace app::core::dialogs {
namespace {

constexpr char kPage[] = R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrvelXr

AppWindow {
    id: window
    property bool showTip: false
    width: 1280
    height: 720
    visible: true
    StackView {
        anchors.fill: parent
        initialItem: AppContainer {
            actions: Row {
                spacing: 4
                BarIconButton { glyph: "\u2699"; iconColor: "white"; tooltipText: "Settings" }
            }
            bottomAction: ContactUsButton {}
            ColumnLayout {
                width: parent.width
                spacing: 16
                RectangleCard {
                    Layout.fillWidth: true
                    Label { text: "XREAL Air 2 Pro"; font.pixelSize: 20; font.bold: true }
                    Label { text: "Connected by USB" }
                }
                RowLayout {
                    spacing: 16
                    KInputTextField { label: "Port"; hint: "4242"; keyboardType: "number" }
                    MyDropdown { items: ["Vulkan", "DX12"]; value: "Vulkan" }
                    AppControlDocsButton {}
                    SupportUsButton {}
                }
                TooltipWrapper {
                    objectName: "connectTip"
                    controller: QtObject {
                        readonly property bool hasDisplay: true
                        readonly property bool shown: window.showTip
                        function hideTooltip() { window.showTip = false }
                    }
                    tooltipText: "Connect the glasses first, then start the AR space here."
                    Button { text: "Connect AR Space"; highlighted: true }
                }
            }
        }
    }
}
)";

bool drawn(QQuickWindow& /*window*/, const std::function<bool()>& ready) {
  return test_support::eventually([&] {
    QCoreApplication::processEvents();
    return ready();
  });
}

// The named popup ("alert" or "progress") of the newest dialog.
QObject* newest_entry_popup(QQuickWindow& window, const char* which) {
  auto* repeater = window.findChild<QQuickItem*>("dialogRepeater");
  if (repeater == nullptr) return nullptr;
  QQuickItem* entry = nullptr;
  const int count = repeater->property("count").toInt();
  if (count == 0) return nullptr;
  QMetaObject::invokeMethod(repeater, "itemAt", Q_RETURN_ARG(QQuickItem*, entry),
                            Q_ARG(int, count - 1));
  return entry ? entry->property(which).value<QObject*>() : nullptr;
}

QString screenshot_folder() {
  const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
  QDir().mkpath(folder);
  return folder;
}

// The page in a window of its own, drawn by the software renderer in the Material style.
class PageFrame : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Both hold for the rest of the process, so they are set once, before any QML is loaded.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QQuickStyle::setStyle(QStringLiteral("Material"));
  }
  void SetUp() override {
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.loadData(kPage);
    ASSERT_FALSE(engine.rootObjects().isEmpty());
    window = qobject_cast<QQuickWindow*>(engine.rootObjects().front());
    ASSERT_NE(window, nullptr);
    ASSERT_NE(ui.host(), nullptr) << "the window's presenter host did not attach";
    ASSERT_TRUE(drawn(*window, [&] { return window->isExposed(); }));
  }
  void TearDown() override {
    for (QObject* route : ui.dialogs()) qobject_cast<DialogRoute*>(route)->close();
    while (ui.messages()->showing()) ui.messages()->dismiss();
  }

  QQmlApplicationEngine engine;
  QQuickWindow* window = nullptr;
  Presenters& ui = Presenters::shared();
};

TEST_F(PageFrame, a_page_with_a_message_and_a_dialog_is_saved_as_a_screenshot) {
  ui.presentError(QStringLiteral("Glasses not found: connect them by USB and try again"));
  const QString folder = screenshot_folder();
  const QImage before = window->grabWindow();
  EXPECT_TRUE(before.save(folder + QStringLiteral("/page_frame_with_message.png")));
  // Without a dialog the message bar shows its own red and the page its violet.
  const QColor red = before.pixelColor(640, 690);
  EXPECT_EQ(red, QColor::fromRgba(0xFFF44336)) << red.name().toStdString();
  EXPECT_EQ(before.pixelColor(8, 8), QColor::fromRgba(0xFF6D28D9));

  ui.kDialog({.title = QStringLiteral("Remove virtual display"),
              .message = QStringLiteral("The virtual display \"OrvelXR 1\" is removed from the "
                                        "system. Captured windows on it move to the main display."),
              .confirmAction = [](DialogRoute& route) { route.close(); },
              .confirmLabel = QStringLiteral("Remove")});
  ASSERT_TRUE(drawn(*window, [&] {
    QObject* alert = newest_entry_popup(*window, "alert");
    return alert != nullptr && alert->property("opened").toBool();
  }));

  const QImage image = window->grabWindow();
  ASSERT_EQ(image.size(), QSize(1280, 720));
  EXPECT_TRUE(image.save(folder + QStringLiteral("/page_frame_with_message_and_dialog.png")));

  // The message bar is red under the dialog's dim, the page violet.
  const QColor bar = image.pixelColor(640, 690);
  EXPECT_GT(bar.red(), bar.blue()) << bar.name().toStdString();
  const QColor page = image.pixelColor(8, 8);
  EXPECT_GT(page.blue(), page.green()) << page.name().toStdString();
}

TEST_F(PageFrame, the_progress_indicator_notice_bar_and_tooltip_are_saved_as_a_screenshot) {
  window->setProperty("showTip", true);
  ui.presentBottomSheet(QStringLiteral("Connected to XREAL Air 2 Pro"), std::chrono::seconds(30));
  auto* wrapper = window->findChild<QQuickItem*>("connectTip");
  ASSERT_NE(wrapper, nullptr);
  ASSERT_TRUE(drawn(*window, [&] {
    return ui.messages()->showing() &&
           wrapper->property("tip").value<QObject*>()->property("opened").toBool();
  }));
  const QImage notice = window->grabWindow();
  EXPECT_TRUE(
      notice.save(screenshot_folder() + QStringLiteral("/page_frame_with_notice_and_tooltip.png")));
  // The notice bar spans the bottom ninth of the window.
  EXPECT_EQ(notice.pixelColor(4, 715), notice.pixelColor(1275, 640 + 4));

  auto progress = ui.showProgressIndicator(QStringLiteral("Removing virtual displays"));
  ASSERT_TRUE(progress.has_value());
  ASSERT_TRUE(drawn(*window, [&] {
    QObject* popup = newest_entry_popup(*window, "progress");
    return popup != nullptr && popup->property("opened").toBool();
  }));
  const QImage image = window->grabWindow();
  EXPECT_NE(image.pixelColor(640, 360), notice.pixelColor(640, 360));
  EXPECT_TRUE(image.save(screenshot_folder() + QStringLiteral("/page_frame_with_progress.png")));
  progress->close();
  EXPECT_TRUE(progress->isClosed());
}

}  // namespace
}  // namespace app::core::dialogs
