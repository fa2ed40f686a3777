#include "app/services/native/virtual_display_service.h"

#include <QStringList>

#include <algorithm>

#include <QCoro/QCoroTimer>

#include "app/core/dialogs/presenters.h"
#include "app/services/localized_text.h"
#include "app/services/native/log.h"

namespace app::services::native {

namespace {

namespace logging = core::logging;
namespace server = ipc_messages::server_message;
namespace window_type = common_kox::data::rendering_window_type;
using core::dialogs::UI;

QString q(const std::string& text) { return QString::fromStdString(text); }
QString id_text(const std::optional<std::uint32_t>& id) {
  return id ? QString::number(*id) : QStringLiteral("null");
}

constexpr const char* kBaseName = "Virtual Desktop";

// Closes a progress indicator on every way out of a step.
struct ProgressIndicator {
  explicit ProgressIndicator(const QString& content) {
    if (auto shown = UI::showProgressIndicator(content)) controller = *shown;
  }
  ~ProgressIndicator() { close(); }
  void close() {
    if (controller) controller->close();
    controller.reset();
  }
  std::optional<core::dialogs::DialogController> controller;
};

}  // namespace

VirtualDisplayService::VirtualDisplayService(NativeCoreApi& api, RendererLink& riRididService,
                                             VirtualDisplayDelays delays, QObject* parent)
    : QObject(parent), api_(api), riRididService_(riRididService), delays_(delays) {}

NativeResult<void> VirtualDisplayService::init(NativeBridgeService& nativeBridge) {
  if (nativeBridge_ != nullptr) {
    return tl::unexpected(
        NativeError{NativeErrorKind::State, "VirtualDisplayService is initialised already"});
  }
  nativeBridge_ = &nativeBridge;
  virtualDisplay_ = nativeBridge.virtualDisplay();
  nativeBridge.setVirtualDisplayService(this);
  return {};
}

void VirtualDisplayService::send(ipc_messages::ServerMessage message) {
  // Not waited for: the renderer acts on it when it comes.
  riRididService_.sendMessageToRiRidid(std::move(message));
}

QString VirtualDisplayService::addFailedText(const QString& detail) const {
  return localized("virtualDisplayAddDisplayFailed", "Failed to add display: {error}", {detail});
}

// ---- one display ----

QCoro::Task<NativeResult<VirtualDisplayService::Added>> VirtualDisplayService::addOnce(
    VirtualDisplayConfig config, bool notifyRiRidid, bool showError) {
  log()->info("Adding Virtual Display...");
  if (driver_) {
    if (auto driver = co_await driver_->ensureRunning(); !driver) {
      co_return tl::unexpected(
          NativeError{NativeErrorKind::Call, driver.error().text.toStdString()});
    }
  }
  auto result = co_await api_.virtual_display_add_virtual_display(virtualDisplay_, config);
  if (!result) co_return tl::unexpected(result.error());
  const auto& added = *result;
  log()->info(
      "Create Display: " + id_text(added ? std::optional(added->monitor_id) : std::nullopt) + ": " +
      id_text(added ? std::optional(added->display_id) : std::nullopt));
  if (!added) {
    co_return tl::unexpected(NativeError{NativeErrorKind::Call, "Failed to add virtual display"});
  }
  log()->info(QString("Added VirtualDisplayResult(monitorId: %1, displayId: %2)")
                  .arg(added->monitor_id)
                  .arg(added->display_id));
  auto monitor = co_await waitForVirtualDisplay(added->monitor_id);
  if (monitor) {
    if (notifyRiRidid) send(server::Activate{*monitor});
    co_return Added{monitor, std::nullopt};
  }
  const QString text =
      localized("virtualDisplayVerifyFailed",
                "Failed to verify new display id, please toggle new added display");
  if (notifyRiRidid) send(server::ShowPopup{text.toStdString()});
  if (showError) {
    UI::presentWarning(text, delays_.warning);
    co_await QCoro::sleepFor(delays_.warning);
  }
  co_return Added{std::nullopt, added->monitor_id};
}

QCoro::Task<NativeResult<std::optional<RenderingWindow>>> VirtualDisplayService::addVirtualDisplay(
    VirtualDisplayConfig config, bool notifyRiRidid, bool showError) {
  auto added = co_await addOnce(std::move(config), notifyRiRidid, showError);
  if (!added) co_return tl::unexpected(added.error());
  co_return added->monitor;
}

QCoro::Task<std::optional<RenderingWindow>> VirtualDisplayService::waitForVirtualDisplay(
    std::uint32_t id) {
  for (int poll = 0; poll < delays_.polls; ++poll) {
    log()->info("Checking if display available");
    auto monitors = co_await nativeBridge_->getRenderingWindows();
    if (monitors) {
      for (const auto& m : *monitors) {
        if (m.id == id) co_return m;
      }
    }
    co_await QCoro::sleepFor(delays_.poll);
  }
  co_return std::nullopt;
}

QString VirtualDisplayService::generateUniqueNameForVirtualDisplay(const QString& base) const {
  const auto& monitors = nativeBridge_->renderingWindows();
  for (int n = 1;; ++n) {
    const QString name = base + " " + QString::number(n);
    const std::string wanted = name.toStdString();
    if (std::none_of(monitors.begin(), monitors.end(),
                     [&](const RenderingWindow& m) { return m.friendly_name == wanted; })) {
      return name;
    }
  }
}

std::optional<VirtualDisplayConfig> VirtualDisplayService::buildVirtualDisplayConfig(
    std::uint32_t width, std::uint32_t height) const {
  if (!is_requestable_size(width, height)) {
    log()->info(QString("Refused a virtual display of %1 x %2").arg(width).arg(height));
    return std::nullopt;
  }
  return make_virtual_display_config(width, height,
                                     generateUniqueNameForVirtualDisplay(kBaseName).toStdString());
}

void VirtualDisplayService::startAddVirtualDisplayFlow() {
  if (addFlow_) addFlow_();
}

QCoro::Task<NativeResult<std::set<std::uint32_t>>> VirtualDisplayService::getVirtualDisplayIds() {
  auto ids = co_await api_.virtual_display_get_virtual_display_ids(virtualDisplay_);
  if (!ids) co_return tl::unexpected(ids.error());
  co_return std::set<std::uint32_t>(ids->begin(), ids->end());
}

// ---- removal ----

QCoro::Task<void> VirtualDisplayService::removeAll() {
  const auto remembered = nativeBridge_->renderingWindows();
  auto removed = co_await api_.virtual_display_remove_all_virtual_displays(virtualDisplay_);
  if (!removed) {
    log()->info("Failed to remove all virtual displays: " + q(removed.error().display()));
    const QString text = localized("virtualDisplayRemoveAllFailed",
                                   "Failed to remove all virtual displays, try again");
    send(server::ShowPopup{text.toStdString()});
    UI::presentError(text);
  }
  co_await nativeBridge_->removeAllPickedTargets();
  co_await QCoro::sleepFor(delays_.beforeReread);
  co_await nativeBridge_->refreshAvailableMonitors();
  const auto& now = nativeBridge_->renderingWindows();
  for (const auto& old : remembered) {
    if (std::none_of(now.begin(), now.end(),
                     [&](const RenderingWindow& m) { return m.id == old.id; })) {
      log()->info("Removed display: " + QString::number(old.id));
      send(server::Deactivate{old});
    }
  }
}

QCoro::Task<void> VirtualDisplayService::removeVirtualDisplayByMonitor(RenderingWindow monitor) {
  log()->info("Removing Monitor");
  ProgressIndicator progress({});
  // Named first: GCC 12 can destroy a temporary argument of an awaited call twice.
  ipc_messages::ServerMessage deactivate = server::Deactivate{monitor};
  co_await riRididService_.sendMessageToRiRidid(std::move(deactivate));
  co_await QCoro::sleepFor(delays_.beforeRemove);
  auto removed = co_await api_.virtual_display_remove_virtual_display(virtualDisplay_, monitor.id);
  if (removed) {
    log()->info("Remove Display: " + QString::number(monitor.id));
    log()->info("Monitor " + QString::number(monitor.id) + " Removed");
  } else {
    log()->info("Error removing monitor: " + q(removed.error().display()));
    const QString text =
        localized("virtualDisplayRemoveFailed", "Failed to remove monitor, try again");
    send(server::ShowPopup{text.toStdString()});
    UI::presentError(text);
  }
}

// ---- provisioning ----

std::vector<RenderingWindow> VirtualDisplayService::getAvailableVirtualDisplaysOfSameSize(
    std::uint32_t width, std::uint32_t height) const {
  std::vector<RenderingWindow> out;
  for (const auto& m : nativeBridge_->riRididRenderingWindows()) {
    if (m.width == width && m.height == height) out.push_back(m);
  }
  return out;
}

void VirtualDisplayService::enableOnly(const std::vector<RenderingWindow>& shown) {
  auto all = nativeBridge_->renderingWindows();
  for (auto& m : all) {
    m.properties.enabled = std::any_of(shown.begin(), shown.end(),
                                       [&](const RenderingWindow& s) { return s.id == m.id; });
  }
  nativeBridge_->setRenderingWindows(std::move(all));
}

QCoro::Task<NativeResult<std::optional<std::vector<RenderingWindow>>>>
VirtualDisplayService::createRequiredDisplays(std::uint32_t width, std::uint32_t height,
                                              int count) {
  const auto available = getAvailableVirtualDisplaysOfSameSize(width, height);
  const int missing = count - static_cast<int>(available.size());
  log()->debug(
      QString("Available displays: %1 Required displays: %2").arg(available.size()).arg(missing));
  if (missing > 0) {
    ProgressIndicator progress(localized("arCreatingVirtualDisplays", "Creating Virtual Displays"));
    for (int i = 0; i < missing; ++i) {
      const auto name = generateUniqueNameForVirtualDisplay(kBaseName).toStdString();
      auto config = make_virtual_display_config(width, height, name);
      auto added = co_await addDisplayWithRetry(std::move(config));
      if (!added) {
        progress.close();
        UI::presentError(addFailedText(q(added.error().text)));
        co_return std::optional<std::vector<RenderingWindow>>();
      }
      co_await QCoro::sleepFor(delays_.betweenAdds);
    }
  }
  auto found = getAvailableVirtualDisplaysOfSameSize(width, height);
  if (static_cast<int>(found.size()) < count) {
    co_return tl::unexpected(
        NativeError{NativeErrorKind::Call, QString("Failed to add required displays %1, found %2")
                                               .arg(count)
                                               .arg(found.size())
                                               .toStdString()});
  }
  found.resize(static_cast<std::size_t>(count));
  enableOnly(found);
  co_return std::optional(found);
}

QCoro::Task<std::optional<std::vector<RenderingWindow>>>
VirtualDisplayService::createRequiredDisplaysFromRenderingWindows(
    std::vector<RenderingWindow> requested) {
  std::vector<RenderingWindow> candidates;
  const auto& selected = nativeBridge_->selectedMonitor();
  for (const auto& m : nativeBridge_->renderingWindows()) {
    if (std::holds_alternative<window_type::Display>(m.window_type) &&
        (!selected || m.id != selected->id)) {
      candidates.push_back(m);
    }
  }
  ProgressIndicator progress({});
  std::vector<RenderingWindow> result;
  for (const auto& wanted : requested) {
    auto free = std::find_if(candidates.begin(), candidates.end(), [&](const RenderingWindow& m) {
      return m.width == wanted.width && m.height == wanted.height;
    });
    if (free != candidates.end()) {
      result.push_back(*free);
      candidates.erase(free);
      continue;
    }
    log()->debug(QString("Adding display for %1x%2").arg(wanted.width).arg(wanted.height));
    const auto name = generateUniqueNameForVirtualDisplay(kBaseName).toStdString();
    auto config = make_virtual_display_config(wanted.width, wanted.height, name);
    auto added = co_await addDisplayWithRetry(std::move(config), true);
    if (!added || !*added) {
      progress.close();
      UI::presentError(addFailedText(added ? QString() : q(added.error().text)));
      co_return std::nullopt;
    }
    result.push_back(**added);
    co_await QCoro::sleepFor(delays_.betweenAdds);
  }
  progress.close();
  result.resize(std::min(result.size(), requested.size()));
  enableOnly(result);
  co_return result;
}

QCoro::Task<NativeResult<std::optional<RenderingWindow>>>
VirtualDisplayService::addDisplayWithRetry(VirtualDisplayConfig config,
                                           bool mustReturnRenderingWindow) {
  for (int attempt = 0; attempt < delays_.addAttempts; ++attempt) {
    log()->debug(QString("Adding display: %1, attempt: %2").arg(q(config.name)).arg(attempt));
    auto added = co_await addOnce(config, false, false);
    if (!added) continue;  // a failed attempt is dropped; the next one asks again
    log()->debug("Added display: " +
                 id_text(added->monitor ? std::optional(added->monitor->id) : std::nullopt) +
                 "| NodeId: null");
    if (!mustReturnRenderingWindow || added->monitor) co_return added->monitor;
    if (added->unseenId) {
      // Otherwise every retry would leave one more stray monitor on the desktop.
      auto removed =
          co_await api_.virtual_display_remove_virtual_display(virtualDisplay_, *added->unseenId);
      log()->debug(QString("Removed unseen display %1%2")
                       .arg(*added->unseenId)
                       .arg(removed ? QString() : ": " + q(removed.error().display())));
    }
  }
  co_return tl::unexpected(NativeError{NativeErrorKind::Call, addFailedText({}).toStdString()});
}

}  // namespace app::services::native
