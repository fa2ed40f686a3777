// The app mover dialog drawn offscreen and saved for a person to look at.
#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>

#include "app/core/locator.h"
#include "app/features/app_mover/app_mover_dialog_controller.h"
#include "app/features/app_mover/app_mover_manager.h"
#include "app/services/native/testing/fake_native_core_api.h"
#include "app/testing/document_window.h"

Q_IMPORT_QML_PLUGIN(OrvelXrPlugin)

namespace app::features::app_mover {
namespace {

using app::testing::DocumentWindow;

constexpr char kPage[] = R"(
import QtQuick
import QtQuick.Controls
import OrvelXr

AppWindow {
    width: 640
    height: 560
    visible: true
    AppMoverDialog { anchors.centerIn: parent; controller: mover }
}
)";

TEST(AppMoverScreen, the_dialog_lists_windows_and_apps_with_the_selection_and_the_target) {
  services::native::testing::FakeNativeCoreApi api;
  auto window = [](std::uint64_t hwnd, const char* title, const char* app) {
    OpenWindowInfo w;
    w.hwnd = hwnd;
    w.title = title;
    w.app_name = app;
    return w;
  };
  api.answer_value("list_open_windows",
                   std::vector<OpenWindowInfo>{window(1, "Inbox - Mail", "thunderbird"),
                                               window(2, "orvelxr - Terminal", "xterm"),
                                               window(3, "Design review - Chromium", "chromium")});
  api.answer_value("list_installed_apps", std::vector<InstalledAppInfo>{
                                              {"Calculator", "/usr/bin/gnome-calculator", {}, {}},
                                              {"Blender", "/usr/bin/blender", {}, {}}});
  AppMoverDialogRequest request;
  request.display = Display{QString("HDMI-1"), 1920, 1080, QPointF(0, 0)};
  request.displays = {Display{QString("\\\\.\\DISPLAY1"), 2560, 1440, QPointF(-2560, 0)},
                      request.display};
  AppMoverDialogController mover(request, api, nullptr);
  QCoro::waitFor(mover.loadData());
  mover.keyPressed(Qt::Key_Down);

  DocumentWindow screen;
  screen.context().setContextProperty("mover", &mover);
  ASSERT_TRUE(screen.load(kPage));
  auto* list = screen.find("appMoverList");
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(DocumentWindow::until([&] { return list->isVisible(); }));
  auto* choice = screen.find("targetChoice");
  ASSERT_NE(choice, nullptr);
  EXPECT_TRUE(choice->isVisible()) << "two displays: a drop-down";
  EXPECT_EQ(choice->property("currentIndex").toInt(), 1);
  // Five entries and two headers do not fit: the rows below the fold are marked by a scroll bar.
  ASSERT_GT(list->property("contentHeight").toDouble(), list->height());
  auto* bar = screen.find("appMoverScrollBar");
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->isVisible());
  EXPECT_LT(bar->property("size").toDouble(), 1.0);
  EXPECT_TRUE(screen.save("app_mover_dialog"));

  mover.setQuery("nothing like this");
  auto* empty = screen.find("appMoverEmpty");
  ASSERT_TRUE(DocumentWindow::until([&] { return empty->isVisible(); }));
  EXPECT_TRUE(screen.save("app_mover_dialog_no_match"));
}

constexpr char kShortcutPage[] = R"(
import QtQuick
import QtQuick.Controls
import OrvelXr

AppWindow {
    width: 640
    height: 400
    visible: true
    AppMoverShortcutButton { objectName: "shortcut"; x: 20; y: 20 }
}
)";

TEST(AppMoverScreen, the_shortcut_choice_opens_with_its_recorder) {
  DocumentWindow screen;
  ASSERT_TRUE(screen.load(kShortcutPage));
  auto* button = screen.find("shortcut");
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->property("text").toString().endsWith("Set Shortcut"));
  QMetaObject::invokeMethod(button, "clicked");
  QQuickItem* recorder = nullptr;
  ASSERT_TRUE(DocumentWindow::until([&] {
    recorder = screen.find("hotKeyRecorder");
    return recorder != nullptr && recorder->isVisible() && recorder->height() > 0;
  }));
  ASSERT_TRUE(DocumentWindow::until([&] { return recorder->hasActiveFocus(); }));
  EXPECT_TRUE(screen.save("app_mover_shortcut_choice"));
}

constexpr char kHostPage[] = R"(
import QtQuick
import QtQuick.Controls
import OrvelXr

AppWindow {
    width: 800
    height: 600
    visible: true
    AppMoverDialogHost {}
}
)";

class StillScreens : public ScreenInfo {
 public:
  QPointF cursorPosition() override { return {100, 100}; }
  std::vector<Display> displays() override {
    return {Display{QString("HDMI-1"), 1920, 1080, QPointF(0, 0)}};
  }
};

class StillWindow : public MainWindow {
 public:
  QSize size() override { return {800, 600}; }
  QPoint position() override { return {}; }
  void setSize(QSize) override {}
  void setPosition(QPoint) override {}
  void show() override {}
  void focus() override {}
};

TEST(AppMoverScreen, the_window_shows_the_app_movers_dialog_while_it_is_open) {
  services::native::testing::FakeNativeCoreApi api;
  AppMoverLinks links;
  links.screens = std::make_shared<StillScreens>();
  links.window = std::make_shared<StillWindow>();
  links.api = &api;
  auto& mover = AppMoverManager::registerInLocator(links);
  {
    DocumentWindow screen;
    ASSERT_TRUE(screen.load(kHostPage));
    auto shown = mover.showAppMoverAtCursor();
    QQuickItem* dialog = nullptr;
    ASSERT_TRUE(DocumentWindow::until([&] {
      dialog = screen.find("AppMoverDialog");
      return dialog != nullptr && dialog->isVisible() && mover.dialog() != nullptr;
    }));
    // The popup fades in: drawn once it is fully there.
    ASSERT_TRUE(DocumentWindow::until([&] {
      return dialog->parentItem() != nullptr && dialog->parentItem()->opacity() == 1.0 &&
             dialog->parentItem()->scale() == 1.0;
    }));
    EXPECT_TRUE(screen.save("app_mover_dialog_over_window"));
    mover.dialog()->keyPressed(Qt::Key_Escape);
    QCoro::waitFor(std::move(shown));
    EXPECT_TRUE(DocumentWindow::until([&] { return !dialog->isVisible(); }));
  }
  core::Locator::instance().clear();
}

}  // namespace
}  // namespace app::features::app_mover
