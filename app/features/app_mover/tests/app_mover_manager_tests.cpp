#include "app/features/app_mover/app_mover_manager.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "app/core/dialogs/presenters.h"
#include "app/features/app_mover/app_mover_shortcut.h"
#include "app/services/hotkey_service.h"
#include "app/services/native/testing/fake_native_core_api.h"
#include "app/services/storage_service.h"
#include "platform/fake/fake_global_hotkeys.h"
#include "platform/keyboard_keys.h"
#include "shared/test_support/eventually.h"
#include "shared/test_support/temp_folder.h"

namespace app::features::app_mover {
namespace {

using services::native::testing::FakeNativeCoreApi;

class FakeScreens : public ScreenInfo {
 public:
  QPointF cursorPosition() override { return cursor; }
  std::vector<Display> displays() override { return list; }
  QPointF cursor;
  std::vector<Display> list;
};

class FakeWindow : public MainWindow {
 public:
  QSize size() override { return size_; }
  QPoint position() override { return position_; }
  void setSize(QSize s) override { size_ = s; }
  void setPosition(QPoint p) override { position_ = p; }
  void show() override { ++shows; }
  void focus() override { ++focuses; }
  QSize size_{1280, 720};
  QPoint position_{10, 10};
  int shows = 0;
  int focuses = 0;
};

bool events_until(const std::function<bool()>& condition) {
  return test_support::eventually([&] {
    QCoreApplication::processEvents();
    return condition();
  });
}

OpenWindowInfo window(std::uint64_t hwnd, const char* title, const char* app) {
  OpenWindowInfo w;
  w.hwnd = hwnd;
  w.title = title;
  w.app_name = app;
  return w;
}

InstalledAppInfo installed(const char* name, std::optional<std::string> target,
                           std::optional<std::string> shortcut = std::nullopt) {
  return {name, std::move(target), std::move(shortcut), std::nullopt};
}

class AppMover : public ::testing::Test {
 protected:
  AppMover() {
    ui().setHost(&host);
    screens->list = {Display{QString("left"), 1280, 720, QPointF(-1280, 0)},
                     Display{QString("HDMI-1"), 1920, 1080, QPointF(0, 0)}};
    screens->cursor = {-600, 300};
  }
  ~AppMover() override {
    while (ui().messages()->showing()) ui().messages()->dismiss();
    ui().setHost(nullptr);
  }
  static core::dialogs::Presenters& ui() { return core::dialogs::Presenters::shared(); }
  bool message(core::dialogs::MessageKind kind, const QString& text) {
    return ui().messages()->isCurrentMessageDisplayed(kind, text);
  }
  AppMoverLinks links() {
    AppMoverLinks l;
    l.screens = screens;
    l.window = window_;
    l.api = &api;
    l.rendererConnected = [this] { return connected; };
    l.arSpaceWindows = [this] { return ar_windows; };
    l.knownMonitors = [] { return std::vector<RenderingWindow>{}; };
    l.hasNavigator = [this] { return navigator; };
    return l;
  }

  QObject host;
  FakeNativeCoreApi api;
  std::shared_ptr<FakeScreens> screens = std::make_shared<FakeScreens>();
  std::shared_ptr<FakeWindow> window_ = std::make_shared<FakeWindow>();
  bool connected = false;
  bool navigator = true;
  std::vector<RenderingWindow> ar_windows;
};

TEST_F(AppMover, the_dialog_at_the_cursor_shrinks_the_window_there_and_puts_it_back) {
  AppMoverManager mover(links());
  auto shown = mover.showAppMoverAtCursor();
  ASSERT_TRUE(events_until([&] { return mover.dialog() != nullptr; }));
  EXPECT_EQ(window_->size_, QSize(600, 520));
  EXPECT_EQ(window_->position_, QPoint(-940, 100));
  EXPECT_TRUE(mover.isShowing());
  // A second request while the dialog is up is dropped.
  QCoro::waitFor(mover.showAppMoverAtCursor());
  EXPECT_EQ(mover.dialog()->selectedDisplay().name, QString("left"));
  EXPECT_EQ(mover.dialog()->targetLabels().size(), 2);

  mover.dialog()->keyPressed(Qt::Key_Escape);
  QCoro::waitFor(std::move(shown));
  EXPECT_EQ(window_->size_, QSize(1280, 720));
  EXPECT_EQ(window_->position_, QPoint(10, 10));
  EXPECT_FALSE(mover.isShowing());
  EXPECT_EQ(mover.dialog(), nullptr);
}

TEST_F(AppMover, with_the_ar_space_running_only_a_cursor_inside_it_opens_the_dialog) {
  connected = true;
  RenderingWindow shown;
  shown.x = 0;
  shown.y = 0;
  shown.width = 1920;
  shown.height = 1080;
  ar_windows = {shown};
  AppMoverManager mover(links());
  QCoro::waitFor(mover.showAppMoverAtCursor());  // the cursor is on "left"
  EXPECT_EQ(mover.dialog(), nullptr);
  EXPECT_FALSE(mover.isShowing());
  EXPECT_EQ(window_->size_, QSize(1280, 720)) << "the window was not touched";

  screens->cursor = {500, 500};
  auto opened = mover.showAppMoverAtCursor();
  ASSERT_TRUE(events_until([&] { return mover.dialog() != nullptr; }));
  EXPECT_EQ(mover.dialog()->targetLabels(), QStringList{"HDMI-1 (1920x1080)"})
      << "only the displays the AR space shows";
  mover.dialog()->dismiss();
  QCoro::waitFor(std::move(opened));
}

TEST_F(AppMover, without_a_navigator_the_window_goes_back_at_once) {
  navigator = false;
  AppMoverManager mover(links());
  QCoro::waitFor(mover.showAppMoverAtCursor());
  EXPECT_EQ(mover.dialog(), nullptr);
  EXPECT_EQ(window_->position_, QPoint(10, 10));
  EXPECT_FALSE(mover.isShowing());
}

TEST_F(AppMover, bringing_the_window_and_moving_all_apps_use_the_focused_display) {
  AppMoverManager mover(links());
  window_->size_ = QSize(1400, 800);
  QCoro::waitFor(mover.bringOrvelXrToFocusedDisplay());
  EXPECT_EQ(window_->position_, QPoint(-1280, 0));
  EXPECT_EQ(window_->size_, QSize(1400, 800));

  screens->cursor = {100, 100};
  api.answer_value<std::uint32_t>("move_all_apps_to_display", 1);
  QCoro::waitFor(mover.moveAllAppsToFocusedDisplay());
  EXPECT_EQ(std::get<0>(api.args_of<DisplayRect>("move_all_apps_to_display").at(0)),
            (DisplayRect{0, 0, 1920, 1080}));
  EXPECT_TRUE(message(core::dialogs::MessageKind::Success, "Moved 1 open app to HDMI-1"));
  ui().messages()->dismiss();

  api.fail<std::uint32_t>("move_all_apps_to_display",
                          {services::native::NativeErrorKind::Text, "access denied"});
  QCoro::waitFor(mover.moveAllAppsToFocusedDisplay());
  EXPECT_TRUE(message(core::dialogs::MessageKind::Error, "Failed to move apps: access denied"));
  ui().messages()->dismiss();

  screens->list.clear();
  EXPECT_FALSE(mover.getFocusedDisplay());
  QCoro::waitFor(mover.moveAllAppsToFocusedDisplay());
  QCoro::waitFor(mover.showAppMoverManuallyTask());
  EXPECT_FALSE(ui().messages()->showing()) << "only log lines without displays";
}

class MoverDialog : public AppMover {
 protected:
  std::unique_ptr<AppMoverDialogController> open(std::vector<OpenWindowInfo> windows,
                                                 std::vector<InstalledAppInfo> apps) {
    api.answer_value("list_open_windows", std::move(windows));
    api.answer_value("list_installed_apps", std::move(apps));
    AppMoverDialogRequest request;
    request.display = screens->list[1];
    request.displays = {screens->list[1]};
    request.onClose = [this] { ++closes; };
    request.onDone = [this]() -> QCoro::Task<void> {
      ++dones;
      co_return;
    };
    auto dialog = std::make_unique<AppMoverDialogController>(request, api, nullptr);
    QObject::connect(dialog.get(), &AppMoverDialogController::closed,
                     [this](bool result) { results.push_back(result); });
    QCoro::waitFor(dialog->loadData());
    return dialog;
  }
  int closes = 0;
  int dones = 0;
  std::vector<bool> results;
};

TEST_F(MoverDialog, the_search_ignores_case_and_blanks_and_resets_the_selection) {
  auto dialog = open({window(1, "Inbox - Chrome", "chrome.exe"), window(2, "Notes", "notepad.exe"),
                      window(3, "Docs", "CHROME.EXE")},
                     {installed("Chrome", "/apps/chrome"), installed("Calculator", "/apps/calc")});
  dialog->keyPressed(Qt::Key_Down);
  dialog->setQuery("  ");
  EXPECT_EQ(dialog->totalItems(), 5);
  EXPECT_EQ(dialog->selectedIndex(), 0);
  dialog->keyPressed(Qt::Key_Down);
  dialog->setQuery("CHROME ");
  EXPECT_EQ(dialog->selectedIndex(), 0);
  ASSERT_EQ(dialog->filteredWindows().size(), 2u);
  EXPECT_EQ(dialog->filteredWindows()[1].hwnd, 3u);
  EXPECT_EQ(dialog->filteredApps().size(), 1u);
  dialog->setQuery("zz");
  EXPECT_EQ(dialog->emptyText(), "No matches for \"zz\"");
}

TEST_F(MoverDialog, the_selection_wraps_and_enter_acts_on_the_selected_item) {
  auto dialog =
      open({window(1, "A", "a"), window(2, "B", "b"), window(3, "C", "c")},
           {installed("Editor", std::nullopt, "/links/editor.lnk"), installed("Game", "/g")});
  dialog->keyPressed(Qt::Key_Up);
  EXPECT_EQ(dialog->selectedIndex(), 4) << "from the first item to the last";
  dialog->keyPressed(Qt::Key_Down);
  EXPECT_EQ(dialog->selectedIndex(), 0);
  // Rows: the window header, three windows, the application header, two applications.
  EXPECT_EQ(dialog->rowOf(2), 3);
  EXPECT_EQ(dialog->rowOf(3), 5);
  EXPECT_EQ(dialog->rows().size(), 7);

  for (int i = 0; i < 3; ++i) dialog->keyPressed(Qt::Key_Down);
  EXPECT_EQ(dialog->selectedIndex(), 3);
  QCoro::waitFor(dialog->selectCurrentItem());
  const auto launched = api.args_of<std::string, DisplayRect>("launch_app_and_move_to_display");
  ASSERT_EQ(launched.size(), 1u);
  EXPECT_EQ(std::get<0>(launched[0]), "/links/editor.lnk");
  EXPECT_EQ(std::get<1>(launched[0]), (DisplayRect{0, 0, 1920, 1080}));
  EXPECT_EQ(dones, 1);
  EXPECT_EQ(results, std::vector<bool>{true});
}

TEST_F(MoverDialog, an_app_without_a_path_does_nothing_and_a_failed_move_keeps_the_dialog) {
  auto dialog = open({window(7, "Mail", "mail")}, {installed("Broken", std::nullopt)});
  QCoro::waitFor(dialog->launchAndMoveApp(dialog->filteredApps()[0]));
  EXPECT_EQ(api.calls_named("launch_app_and_move_to_display"), 0);
  EXPECT_FALSE(dialog->processing());

  api.fail<void>("move_window_to_display", {services::native::NativeErrorKind::Text, "gone"});
  QCoro::waitFor(dialog->moveToTargetDisplay(dialog->filteredWindows()[0]));
  EXPECT_TRUE(message(core::dialogs::MessageKind::Error, "Failed to move window: gone"));
  EXPECT_TRUE(dialog->isOpen());
  EXPECT_FALSE(dialog->processing());
  EXPECT_EQ(dialog->processingKey(), "");
}

TEST_F(MoverDialog, move_all_goes_on_past_a_failing_window_and_closes) {
  auto dialog = open({window(1, "A", "a"), window(2, "B", "b")}, {});
  int calls = 0;
  api.answer<void>("move_window_to_display", [&]() -> services::native::NativeResult<void> {
    if (++calls == 1)
      return tl::unexpected(
          services::native::NativeError{services::native::NativeErrorKind::Text, "no"});
    return {};
  });
  QCoro::waitFor(dialog->moveAllOpenedAppsToTargetDisplay());
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(dones, 1);
  EXPECT_EQ(results, std::vector<bool>{true});
}

TEST_F(MoverDialog, escape_runs_on_close_and_a_click_outside_runs_nothing) {
  auto dialog = open({}, {});
  EXPECT_EQ(dialog->emptyText(), "No windows or apps found");
  dialog->keyPressed(Qt::Key_Escape);
  EXPECT_EQ(closes, 1);
  auto other = open({}, {});
  other->dismiss();
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(dones, 0);
  EXPECT_EQ(results, (std::vector<bool>{false, false}));
}

std::uint32_t usage(std::string_view name) { return platform::physical_key_from_name(name)->usage; }

TEST(AppMoverShortcut, a_combination_is_shown_with_its_modifiers_in_order) {
  using M = services::HotkeyModifier;
  struct Case {
    std::vector<M> modifiers;
    const char* key;
    const char* text;
  };
  const std::vector<Case> cases = {
      {{M::control, M::shift}, "KeyM", "Ctrl + Shift + M"},
      {{M::alt}, "KeyB", "Alt + B"},
      {{M::meta, M::capsLock, M::fn}, "Digit5", "Win + CAPSLOCK + FN + 5"},
      {{}, "F4", "F4"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(formatHotKey(services::KeyBinding::make(usage(c.key), c.modifiers)), c.text);
}

TEST(AppMoverShortcut, a_taken_combination_is_refused_and_the_old_binding_stays) {
  using M = services::HotkeyModifier;
  using services::HotKeyAction;
  core::dialogs::Presenters::shared().setHost(nullptr);
  QObject host;
  core::dialogs::Presenters::shared().setHost(&host);
  test_support::TempFolder folder;
  auto store = std::make_shared<core::Preferences>(folder / "ui_preferences.json");
  FakeNativeCoreApi api;
  services::StorageService storage(api);
  ASSERT_TRUE(storage.init(store));
  auto facility = std::make_shared<platform::FakeGlobalHotkeys>();
  services::HotkeyServiceLinks links;
  links.storage = [&] { return &storage; };
  links.send_to_renderer = [](const ipc_messages::ServerMessage&) {};
  links.facility = facility;
  services::HotkeyService hotkeys(std::move(links));
  const auto taken = services::KeyBinding::make(usage("KeyR"), {M::control});
  ASSERT_TRUE(hotkeys.setHotKey(HotKeyAction::Recenter, taken));
  const auto mine = services::KeyBinding::make(usage("KeyM"), {M::alt});
  ASSERT_TRUE(hotkeys.setHotKey(HotKeyAction::ManageApps, mine));

  AppMoverShortcutController shortcut([&] { return &hotkeys; });
  EXPECT_EQ(shortcut.buttonText(), "Alt + M");
  shortcut.beginChoice();
  EXPECT_TRUE(shortcut.canRemove());
  shortcut.finishChoice("set", services::KeyBinding::make(usage("KeyR"), {M::control}));
  EXPECT_TRUE(core::dialogs::Presenters::shared().messages()->isCurrentMessageDisplayed(
      core::dialogs::MessageKind::Error, "Exception: Hotkey already assigned"));
  EXPECT_EQ(hotkeys.getHotkey(HotKeyAction::ManageApps), mine);

  shortcut.beginChoice();
  shortcut.finishChoice("remove");
  EXPECT_FALSE(hotkeys.getHotkey(HotKeyAction::ManageApps));
  EXPECT_EQ(shortcut.buttonText(), "Set Shortcut");
  shortcut.beginChoice();
  EXPECT_FALSE(shortcut.canRemove());
  EXPECT_FALSE(shortcut.openedWith().isValid()) << "the recorder starts empty";
  shortcut.finishChoice("set", std::nullopt);  // Save without a combination changes nothing
  EXPECT_FALSE(hotkeys.getHotkey(HotKeyAction::ManageApps));
  while (core::dialogs::Presenters::shared().messages()->showing())
    core::dialogs::Presenters::shared().messages()->dismiss();
  core::dialogs::Presenters::shared().setHost(nullptr);
}

}  // namespace
}  // namespace app::features::app_mover
