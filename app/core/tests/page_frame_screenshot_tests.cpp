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
            }
        }
    }
}
)";

bool drawn(QQuickWindow& window, const std::function<bool()>& ready) {
  return test_support::eventually([&] {
    QCoreApplication::processEvents();
    return ready();
  });
}

QObject* newest_alert(QQuickWindow& window) {
  auto* repeater = window.findChild<QQuickItem*>("dialogRepeater");
  if (repeater == nullptr) return nullptr;
  QQuickItem* entry = nullptr;
  const int count = repeater->property("count").toInt();
  if (count == 0) return nullptr;
  QMetaObject::invokeMethod(repeater, "itemAt", Q_RETURN_ARG(QQuickItem*, entry),
                            Q_ARG(int, count - 1));
  return entry ? entry->property("alert").value<QObject*>() : nullptr;
}

TEST(PageFrame, a_page_with_a_message_and_a_dialog_is_saved_as_a_screenshot) {
  QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  QQuickStyle::setStyle(QStringLiteral("Material"));
  QQmlApplicationEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/"));
  engine.loadData(kPage);
  ASSERT_FALSE(engine.rootObjects().isEmpty());
  auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().front());
  ASSERT_NE(window, nullptr);
  auto& ui = Presenters::shared();
  ASSERT_NE(ui.host(), nullptr) << "the window's presenter host did not attach";

  ui.presentError(QStringLiteral("Glasses not found: connect them by USB and try again"));
  const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
  QDir().mkpath(folder);
  ASSERT_TRUE(drawn(*window, [&] { return window->isExposed(); }));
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
    QObject* alert = newest_alert(*window);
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

  for (QObject* route : ui.dialogs()) qobject_cast<DialogRoute*>(route)->close();
  ui.messages()->dismiss();
}

}  // namespace
}  // namespace app::core::dialogs
