#include "app/features/ar_space/demo_pilot.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <chrono>
#include <functional>

#include <QCoro/QCoroTimer>

#include "app/core/dialogs/presenters.h"
#include "app/core/page_opener.h"
#include "app/core/router.h"
#include "app/features/ar_space/log.h"
#include "app/services/native/native_bridge_service.h"
#include "app/services/riridid_service.h"
#include "app/services/screen_links.h"

namespace app::features::ar_space {

using namespace services::screen_links;
namespace {

using namespace std::chrono_literals;

void say(const QString& text) { log()->info(QStringLiteral("Demo: ") + text); }
void give_up(const QString& why) { say(QStringLiteral("gave up: ") + why); }

/// Polls `ready` on the event loop every 100 ms for up to `limit`.
QCoro::Task<bool> until(std::function<bool()> ready, std::chrono::milliseconds limit) {
  QElapsedTimer clock;
  clock.start();
  while (!ready()) {
    if (clock.elapsed() > limit.count()) co_return false;
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(100ms);
    co_await timer;
  }
  co_return true;
}

QQuickItem* find_item(const char* name) {
  auto* navigator = core::AppRouter::shared().navigator();
  if (navigator == nullptr) return nullptr;
  auto* top = navigator->property("currentItem").value<QQuickItem*>();
  if (top == nullptr) return nullptr;
  if (top->objectName() == QLatin1String(name)) return top;
  return top->findChild<QQuickItem*>(QString::fromLatin1(name));
}

/// The window's popup or item named `name`: popups stand on the window's overlay, outside the
/// pages.
QObject* find_in_window(const QString& name) {
  auto* navigator = core::AppRouter::shared().navigator();
  QQuickWindow* window = navigator != nullptr ? navigator->window() : nullptr;
  if (window == nullptr) return nullptr;
  std::function<QObject*(QQuickItem*)> walk = [&](QQuickItem* item) -> QObject* {
    if (item->objectName() == name) return item;
    if (item->parent() != nullptr && item->parent()->objectName() == name) return item->parent();
    for (QQuickItem* child : item->childItems()) {
      if (QObject* found = walk(child)) return found;
    }
    return nullptr;
  };
  QQuickItem* root = window->contentItem();
  while (root->parentItem() != nullptr) root = root->parentItem();
  return walk(root);
}

QObject* hotkey_introduction() {
  QObject* dialog = find_in_window(QStringLiteral("HotkeyOnboardingDialog"));
  return dialog != nullptr && dialog->property("visible").toBool() ? dialog : nullptr;
}

/// "Maybe later" on the hot-key introduction, when it is open.
void put_off_introduction() {
  if (QObject* dialog = hotkey_introduction()) QMetaObject::invokeMethod(dialog, "close");
}

}  // namespace

bool press_dialog_action(const QString& label) {
  const auto dialogs = core::dialogs::Presenters::shared().dialogs();
  if (dialogs.isEmpty()) return false;
  auto* route = qobject_cast<core::dialogs::DialogRoute*>(dialogs.back());
  const int index = route != nullptr ? route->actionLabels().indexOf(label) : -1;
  if (index < 0) return false;
  route->trigger(index);
  return true;
}

bool demo_requested() { return qEnvironmentVariable("ORVELXR_DEMO") == QLatin1String("1"); }

QCoro::Task<void> run_demo_pilot() {
  auto* b = bridge();
  auto* r = riridid();
  if (b == nullptr || r == nullptr) co_return;
  say(QStringLiteral("started"));

  // The home screen comes after the splash; a build whose splash stays is moved on.
  if (!co_await until([] { return find_item("HomeView") != nullptr; }, 8s)) {
    say(QStringLiteral("the splash did not move on; going home"));
    core::AppRouter::shared().goNamed(QStringLiteral("home"));
  }

  // Home's one-time introduction of the hot keys opens soon after home; it is put off below.
  (void)co_await until([] { return hotkey_introduction() != nullptr; }, 2s);
  put_off_introduction();

  auto glasses = co_await b->loadVirtualGlasses();
  if (!glasses) {
    give_up(QStringLiteral("no virtual glasses: ") +
            QString::fromStdString(glasses.error().display()));
    co_return;
  }
  b->setSelectedDevice(*glasses);
  say(QStringLiteral("connected ") + QString::fromStdString(glasses->name));
  // As the dashboard's Advanced Setup card opens it.
  (void)core::openPage(QStringLiteral("features/ar_space/ArView.qml"),
                       {{QStringLiteral("device"), QVariant::fromValue(*glasses)},
                        {QStringLiteral("advancedSetup"), true}});

  // The glasses' display: the monitor right of the desktop.
  if (!co_await until([b] { return b->renderingWindows().size() >= 2; }, 10s)) {
    give_up(QStringLiteral("fewer than two monitors; the AR space needs one for the glasses"));
    co_return;
  }
  std::optional<common_kox::data::RenderingWindow> glasses_monitor;
  for (const auto& w : b->renderingWindows()) {
    if (!glasses_monitor || w.x > glasses_monitor->x) glasses_monitor = w;
  }
  if (!co_await until([] { return find_item("displaySelection") != nullptr; }, 5s)) {
    give_up(QStringLiteral("the display selection is not shown"));
    co_return;
  }
  QMetaObject::invokeMethod(find_item("displaySelection"), "selected",
                            Q_ARG(QVariant, QVariant::fromValue<qulonglong>(glasses_monitor->id)));
  say(QStringLiteral("glasses display ") + QString::fromStdString(glasses_monitor->friendly_name));

  if (!co_await until([] { return find_item("connectRiRididButton") != nullptr; }, 5s)) {
    give_up(QStringLiteral("the advanced setup is not shown"));
    co_return;
  }
  // The user's Launch, then OK on the calibration hint.
  auto* launch = find_item("connectRiRididButton");
  if (auto* state = launch->property("connectState").value<QObject*>()) {
    QMetaObject::invokeMethod(state, "onConnectTap");
  }
  (void)co_await until([] { return press_dialog_action(tr_text("actionOk")); }, 3s);
  say(QStringLiteral("launched"));

  if (!co_await until([r] { return r->isConnected(); }, 60s)) {
    give_up(QStringLiteral("the renderer did not connect"));
    co_return;
  }
  put_off_introduction();
  // The launch button's one-time hint goes with the user's next press.
  if (auto* button = find_item("connectRiRididButton")) {
    if (auto* state = button->property("connectState").value<QObject*>()) {
      if (auto* tip = state->property("tooltip").value<QObject*>()) {
        if (tip->property("shown").toBool()) QMetaObject::invokeMethod(tip, "hideTooltip");
      }
    }
  }
  say(QStringLiteral("AR space running"));
}

}  // namespace app::features::ar_space
