#pragma once
// The app's start-up: the native library first, then the log and the common services, then every
// service of the UI registered in one fixed order (each may fetch those before it), and last the
// window, shown titled "OrvelXR".

#include <QString>
#include <QStringList>

#include <functional>

#include <QCoro/QCoroTask>
#include <tl/expected.hpp>

#include "app/core/app_frame.h"
#include "app/services/native/native_core_api.h"

namespace app::services {
class RiRididService;
}  // namespace app::services

namespace app::core::startup {

inline constexpr auto kWindowTitle = "OrvelXR";

/// Why the start-up ended: the step and the display text.
struct StartupError {
  QString kind;
  QString text;
};

/// native_core as the start-up prepares it.
class NativeCoreLib {
 public:
  virtual ~NativeCoreLib() = default;
  /// Loads the library, checks that it was built for this app, and runs its initialiser.
  virtual QCoro::Task<core::Result<void>> init() = 0;
  /// The bridged calls; usable after a successful init.
  virtual services::native::NativeCoreApi& api() = 0;
};

/// The features' own services, each registered by the features at its place in the order.
struct FeatureServices {
  /// After the tray, before the hot keys.
  std::function<void()> before_hotkeys;
  /// After the native bridge, before the virtual displays.
  std::function<void(services::native::NativeCoreApi& api, services::RiRididService& renderer)>
      after_bridge;
};

/// The names of the services in the order start-up registers them.
QStringList service_order();

/// The whole start-up; the first failing step ends it with its error. Completes once the window
/// is shown. `features` must outlive the start-up.
QCoro::Task<tl::expected<void, StartupError>> initialize(NativeCoreLib& native,
                                                         const FeatureServices& features);

/// What the window's close needs of the registered services.
CloseServices close_services();

}  // namespace app::core::startup
