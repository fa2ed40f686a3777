#include "app/features/vr_video_display/vr_video_display_dialog.h"

#include <QQmlEngine>
#include <QQuickWindow>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>

#include "app/core/linked_pages.h"
#include "app/core/locator.h"
#include "app/core/router.h"
#include "app/core/window_manager.h"
#include "app/features/vr_video_display/log.h"
#include "app/services/app_mover.h"
#include "app/services/native/native_bridge_service.h"
#include "app/services/storage_service.h"
#include "shared/ar_driver_utils/ar_device_type.h"

namespace app::features::vr_video_display {
namespace {

bool same_display(const DisplayRecord& a, const DisplayRecord& b) {
  return a.name == b.name && a.size == b.size && a.visible_position == b.visible_position;
}

}  // namespace

VrVideoDisplayDialog::VrVideoDisplayDialog(std::vector<RenderingWindow> windows,
                                           std::vector<DisplayRecord> displays, bool prefer3dLobby,
                                           std::optional<RenderingWindow> initialWindow,
                                           std::optional<DisplayRecord> primary, QObject* parent)
    : QObject(parent),
      windows_(std::move(windows)),
      displays_(std::move(displays)),
      is3d_(prefer3dLobby) {
  if (!windows_.empty()) selectedWindow_ = 0;
  if (initialWindow) {
    for (std::size_t i = 0; i < windows_.size(); ++i) {
      if (windows_[i].id == initialWindow->id) selectedWindow_ = i;
    }
  }
  if (primary) {
    for (std::size_t i = 0; i < displays_.size(); ++i) {
      if (same_display(displays_[i], *primary)) {
        selectedDisplay_ = i;
        break;
      }
    }
  }
}

void VrVideoDisplayDialog::setIs3d(bool on) {
  if (on == is3d_) return;
  is3d_ = on;
  Q_EMIT changed();
}

QStringList VrVideoDisplayDialog::items() const {
  QStringList labels;
  if (listsMonitors()) {
    for (const auto& window : windows_) labels << monitorLabel(window);
  } else {
    for (std::size_t i = 0; i < displays_.size(); ++i) {
      labels << displayLabel(displays_[i], static_cast<int>(i));
    }
  }
  return labels;
}

int VrVideoDisplayDialog::currentIndex() const {
  const auto& selected = listsMonitors() ? selectedWindow_ : selectedDisplay_;
  return selected ? static_cast<int>(*selected) : -1;
}

QString VrVideoDisplayDialog::description() const {
  return is3d_ ? QStringLiteral("Open VrVideo view on full screen on the selected display.")
               : QStringLiteral("Open the 3-panel video browser in a normal window.");
}

void VrVideoDisplayDialog::choose(int index) {
  const std::size_t count = listsMonitors() ? windows_.size() : displays_.size();
  if (index < 0 || static_cast<std::size_t>(index) >= count) return;
  (listsMonitors() ? selectedWindow_ : selectedDisplay_) = static_cast<std::size_t>(index);
  Q_EMIT changed();
}

void VrVideoDisplayDialog::proceed() {
  if (!open_) return;
  VrVideoDisplaySelection selection;
  selection.prefer3dLobby = is3d_;
  if (is3d_ && listsMonitors() && selectedWindow_) {
    selection.renderingWindow = windows_[*selectedWindow_];
  }
  if (is3d_ && !listsMonitors() && selectedDisplay_) {
    selection.display = displays_[*selectedDisplay_];
  }
  result_ = selection;
  open_ = false;
  Q_EMIT closed();
}

void VrVideoDisplayDialog::cancel() {
  if (!open_) return;
  open_ = false;
  Q_EMIT closed();
}

VrVideoFlowLinks VrVideoFlowLinks::from_locator() {
  auto& locator = core::Locator::instance();
  VrVideoFlowLinks links;
  links.bridge = locator.find<services::native::NativeBridgeService>();
  links.storage = locator.find<services::StorageService>();
  links.screens = core::current_screens;
  links.is_full_screen = [] {
    auto* window = core::WindowManager::shared().window();
    return window != nullptr && window->visibility() == QWindow::FullScreen;
  };
  links.set_full_screen = [](bool on) {
    if (auto* window = core::WindowManager::shared().window()) {
      on ? window->showFullScreen() : window->showNormal();
    }
  };
  links.bring_to_display = [](const DisplayRecord& display) {
    auto* mover = services::app_mover::registered();
    if (mover == nullptr) {
      log()->error(QStringLiteral("No app mover to bring OrvelXR to the display"));
      return;
    }
    // A named value: GCC 12 destroys a temporary passed by value to a coroutine twice.
    std::optional<services::app_mover::Display> target = services::app_mover::Display{
        display.name.isEmpty() ? std::nullopt : std::optional<QString>(display.name),
        static_cast<double>(display.size.width()), static_cast<double>(display.size.height()),
        display.visible_position ? std::optional<QPointF>(*display.visible_position)
                                 : std::nullopt};
    (void)mover->bringOrvelXrToFocusedDisplay(target);
  };
  links.push_lobby = [](const ArDevice& device, bool is3d) {
    core::AppRouter::shared().pushIfPresent(
        QString::fromLatin1(core::pages::kVrVideoLobby),
        {{QStringLiteral("device"), QVariant::fromValue(device)},
         {QStringLiteral("start3d"), is3d},
         {QStringLiteral("fixed3d"), is3d}});
  };
  return links;
}

QCoro::Task<void> openVrVideoWithDisplayDialog(VrVideoFlowLinks links, ArDevice device,
                                               std::function<bool()> mounted) {
  if (links.bridge == nullptr || links.storage == nullptr || !links.show_dialog) co_return;
  auto* bridge = links.bridge;
  std::vector<RenderingWindow> windows = bridge->renderingWindows();
  if (windows.empty()) {
    auto fetched = co_await bridge->getRenderingWindows();
    if (fetched) windows = *fetched;
  }
  const core::ScreenSnapshot screens = links.screens ? links.screens() : core::ScreenSnapshot{};
  std::optional<DisplayRecord> primary;
  if (!screens.displays.empty()) primary = screens.primary;
  std::optional<RenderingWindow> initial = bridge->loadSelectedDisplayForGlasses(device);
  if (!initial && !windows.empty()) initial = windows.front();
  if (mounted && !mounted()) co_return;

  auto dialog = std::make_unique<VrVideoDisplayDialog>(
      windows, screens.displays, links.storage->vrVideoPrefer3dLobby(), initial, primary);
  // The screen only borrows it.
  QQmlEngine::setObjectOwnership(dialog.get(), QQmlEngine::CppOwnership);
  co_await links.show_dialog(*dialog);
  const auto result = dialog->result();
  dialog.release()->deleteLater();
  if (!result || (mounted && !mounted())) co_return;

  links.storage->setVrVideoPrefer3dLobby(result->prefer3dLobby);
  if (result->prefer3dLobby) {
    std::optional<DisplayRecord> target = result->display;
    if (result->renderingWindow) {
      bridge->setSelectedDisplayForGlasses(device, result->renderingWindow);
      target = display_for_window(*result->renderingWindow, screens.displays, primary);
    }
    if (links.is_full_screen && links.is_full_screen() && links.set_full_screen) {
      links.set_full_screen(false);
    }
    if (target && links.bring_to_display) {
      links.bring_to_display(*target);
      QTimer timer;
      timer.setSingleShot(true);
      timer.start(links.settle);
      co_await timer;
    }
    if (links.set_full_screen) links.set_full_screen(true);
  }
  if (mounted && !mounted()) co_return;
  if (links.push_lobby) links.push_lobby(device, result->prefer3dLobby);
}

VrVideoDisplayFlow::VrVideoDisplayFlow(QObject* parent)
    : VrVideoDisplayFlow(VrVideoFlowLinks::from_locator(), parent) {}

VrVideoDisplayFlow::VrVideoDisplayFlow(VrVideoFlowLinks links, QObject* parent)
    : QObject(parent), links_(std::move(links)) {}

void VrVideoDisplayFlow::open(const QVariant& device) {
  if (device.canConvert<ArDevice>()) (void)openFor(device.value<ArDevice>());
}

QCoro::Task<void> VrVideoDisplayFlow::openFor(ArDevice device) {
  auto alive = liveness_.token();
  auto flow = links_;
  flow.show_dialog = [this, alive](VrVideoDisplayDialog& dialog) -> QCoro::Task<void> {
    if (!*alive) co_return;
    Q_EMIT dialogRequested(&dialog);
    if (dialog.isOpen()) co_await qCoro(&dialog, &VrVideoDisplayDialog::closed);
  };
  // Named, not temporaries: GCC 12 destroys a temporary passed by value to a coroutine twice.
  const std::function<bool()> mounted = [alive] { return *alive; };
  co_await openVrVideoWithDisplayDialog(flow, device, mounted);
}

}  // namespace app::features::vr_video_display
