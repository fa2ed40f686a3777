// RiRididService, the AR-space starts that check the device and the monitors first: free
// layouts, fixed layouts and saved setups. The native services are fetched when a start is made:
// they are registered after this service.
#include "app/core/dialogs/presenters.h"
#include "app/core/l10n/s.h"
#include "app/core/locator.h"
#include "app/services/log.h"
#include "app/services/native/native_bridge_service.h"
#include "app/services/native/virtual_display_service.h"
#include "app/services/riridid_service.h"
#include "app/services/web_engine/cef_service.h"

namespace app::services {
namespace {

using common_kox::data::RenderingWindow;

QString text(const char* key) { return core::l10n::S::instance().text(QString::fromLatin1(key)); }

void present_error(const QString& message) {
  core::dialogs::Presenters::shared().presentError(message);
}

}  // namespace

QCoro::Task<void> RiRididService::startFreeSetupRiRidid(
    QString feature, std::optional<std::vector<RenderingWindow>> monitors,
    std::optional<QString> riRididDisplaySetup,
    std::optional<std::pair<std::int32_t, std::int32_t>> fixedRowColumn, bool basicMode,
    bool useNative3Dof) {
  const auto fail = [](const QString& message) {
    log()->error("Error starting RiRidid: {}", message.toStdString());
    present_error(message);
  };
  auto* bridge = core::Locator::instance().find<native::NativeBridgeService>();
  if (bridge == nullptr || !bridge->selectedDevice()) {
    fail(text("arConnectDeviceFirst"));
    co_return;
  }
  const ArDevice device = *bridge->selectedDevice();
  const bool openxr = device.device_type.is<ar_driver_utils::ar_device::OpenXR>();
  if (!openxr && !bridge->selectedMonitor()) {
    fail(text("arAddDesktopFirst"));
    co_return;
  }
  const std::vector<RenderingWindow> candidates =
      openxr ? bridge->renderingWindows() : bridge->riRididRenderingWindows();
  const bool webApps = storage_.webAppsEnabled() && web_engine::web_apps_supported();
  if (candidates.empty() && !webApps) {
    fail(text("arAddDesktopFirst"));
    co_return;
  }
  if (!monitors) {
    std::vector<RenderingWindow> enabled;
    for (const auto& candidate : candidates) {
      if (candidate.properties.enabled) enabled.push_back(candidate);
    }
    if (enabled.empty() && !webApps) {
      fail(text("arEnableAtLeastOneDisplay"));
      co_return;
    }
    monitors = std::move(enabled);
  }
  refreshImmersiveAssets();
  common_kox::data::CliArgs args;
  if (!openxr) args.monitor = bridge->selectedMonitor();
  args.ar_device = device.device_type;
  args.fixed_row_column = fixedRowColumn;
  args.initial_rendering_monitors = std::move(*monitors);
  if (riRididDisplaySetup) args.ar_space_display_setup = riRididDisplaySetup->toStdString();
  args.immersive_assets = immersive_assets_;
  args.use_native_3dof = useNative3Dof;
  co_await startRiRididCore(std::move(feature), device, basicMode, std::move(args));
}

QCoro::Task<void> RiRididService::startFixedSetupRiRidid(
    native::DisplayFixedSetupType layout, std::pair<std::uint32_t, std::uint32_t> size,
    bool useNative3Dof) {
  if (layout == native::DisplayFixedSetupType::ultrawide219) size = native::kUltrawideSize;
  auto* displays = core::Locator::instance().find<native::VirtualDisplayService>();
  if (displays == nullptr) {
    log()->error("Error starting fixed setup RiRidid: no virtual display service");
    co_return;
  }
  const int count = native::display_count(layout);
  auto created = co_await displays->createRequiredDisplays(size.first, size.second, count);
  if (!created) {
    const QString error = QString::fromStdString(created.error().display());
    log()->error(
        "Error starting fixed setup RiRidid, try again or try different display resolution \n{}",
        error.toStdString());
    present_error(error);
    co_return;
  }
  // None: the provisioning has told the user already.
  if (!*created) co_return;
  // Named first: GCC 12 can destroy a temporary argument of an awaited call twice.
  QString feature = QString::fromLatin1("riRididBasic");
  std::optional<std::vector<RenderingWindow>> monitors = std::move(**created);
  std::optional<QString> no_setup;
  std::optional<std::pair<std::int32_t, std::int32_t>> grid = native::rows_columns(layout);
  co_await startFreeSetupRiRidid(std::move(feature), std::move(monitors), std::move(no_setup),
                                 std::move(grid), true, useNative3Dof);
}

QCoro::Task<void> RiRididService::startWithDisplayCount(
    std::pair<QString, std::vector<RenderingWindow>> setup) {
  auto* displays = core::Locator::instance().find<native::VirtualDisplayService>();
  if (displays == nullptr) co_return;
  auto provided = co_await displays->createRequiredDisplaysFromRenderingWindows(setup.second);
  if (!provided) co_return;
  QString feature = QString::fromLatin1("riRididAdvanced");
  std::optional<std::vector<RenderingWindow>> monitors = std::move(*provided);
  std::optional<QString> name = setup.first;
  co_await startFreeSetupRiRidid(std::move(feature), std::move(monitors), std::move(name));
}

}  // namespace app::services
