#include "app/features/display_setup/monitor_items_controller.h"

#include "app/core/dialogs/presenters.h"
#include "app/features/display_setup/log.h"
#include "app/services/monitor_texts.h"
#include "app/services/native/native_bridge_service.h"
#include "app/services/native/record_labels.h"
#include "app/services/native/virtual_display_service.h"
#include "app/services/riridid_service.h"
#include "app/services/screen_links.h"

namespace app::features::display_setup {

using namespace services::monitor_texts;
namespace {

namespace server = ipc_messages::server_message;
using common_kox::data::Fps;
using common_kox::data::RenderingWindow;
using common_kox::data::Resolution;
using namespace services::screen_links;

constexpr int kResolutions = 7;
constexpr int kFpsValues = 5;

std::optional<RenderingWindow> monitor_of(qint64 id) {
  auto* b = bridge();
  if (b == nullptr || id < 0) return std::nullopt;
  return find_monitor(b->riRididRenderingWindows(), static_cast<std::uint32_t>(id));
}

QCoro::Task<void> copy(RenderingWindow window) {
  log()->info(QStringLiteral("Copying Monitor"));
  auto progress = core::dialogs::UI::showProgressIndicator();
  auto* displays = virtual_displays();
  if (displays != nullptr) {
    const QString name =
        displays->generateUniqueNameForVirtualDisplay(QString::fromStdString(window.friendly_name));
    auto added = co_await displays->addVirtualDisplay(
        services::native::to_virtual_display_config(window, name.toStdString()));
    if (!added) {
      log()->info(QStringLiteral("Error copying monitor: ") +
                  QString::fromStdString(added.error().display()));
      core::dialogs::UI::presentError(
          tr_format("arCopyMonitorError", {QString::fromStdString(added.error().text)}));
    }
  }
  if (progress) progress->close();
}

}  // namespace

MonitorItemsController::MonitorItemsController(QObject* parent) : QObject(parent) {
  if (auto* b = bridge()) {
    connect(b, &services::native::NativeBridgeService::riRididRenderingWindowsChanged, this,
            &MonitorItemsController::monitorsChanged);
    connect(b, &services::native::NativeBridgeService::renderingWindowsChanged, this,
            &MonitorItemsController::monitorsChanged);
  }
}

QVariantList MonitorItemsController::monitors() const {
  auto* b = bridge();
  return b != nullptr ? monitor_rows(b->riRididRenderingWindows()) : QVariantList{};
}

QStringList MonitorItemsController::resolutionLabels() const {
  QStringList out;
  for (int i = 0; i < kResolutions; ++i) {
    out.push_back(services::native::resolution_label(static_cast<Resolution>(i)));
  }
  return out;
}

QStringList MonitorItemsController::fpsLabels() const {
  QStringList out;
  for (int i = 0; i < kFpsValues; ++i) out.push_back(fps_label(static_cast<Fps>(i)));
  return out;
}

void MonitorItemsController::toggleEnabled(qint64 id, bool enabled) {
  updateProperty(id, enabled, std::nullopt, std::nullopt);
}

void MonitorItemsController::setResolution(qint64 id, int index) {
  if (index < 0 || index >= kResolutions) return;
  updateProperty(id, std::nullopt, std::nullopt, static_cast<Resolution>(index));
}

void MonitorItemsController::setFps(qint64 id, int index) {
  if (index < 0 || index >= kFpsValues) return;
  updateProperty(id, std::nullopt, static_cast<Fps>(index), std::nullopt);
}

void MonitorItemsController::updateProperty(qint64 id, std::optional<bool> enabled,
                                            std::optional<Fps> fps,
                                            std::optional<Resolution> resolution) {
  auto window = monitor_of(id);
  auto* b = bridge();
  if (!window || b == nullptr) return;
  if (enabled) window->properties.enabled = *enabled;
  if (fps) window->properties.capture_fps = *fps;
  if (resolution) window->properties.capture_resolution = *resolution;
  b->updateRenderingWindow(*window);
  if (auto* r = riridid()) {
    if (window->properties.enabled) {
      (void)r->sendMessageToRiRidid(server::Activate{*window});
    } else {
      (void)r->sendMessageToRiRidid(server::Deactivate{*window});
    }
  }
}

void MonitorItemsController::copyMonitor(qint64 id) {
  if (auto window = monitor_of(id)) (void)copy(*window);
}

void MonitorItemsController::removeMonitor(qint64 id) {
  auto* b = bridge();
  if (auto window = monitor_of(id); window && b != nullptr) (void)b->removeRenderingWindow(*window);
}

}  // namespace app::features::display_setup
