#pragma once
// The start-up of the common services, run once by the app's start-up.

#include <QString>

#include <optional>

#include "platform/error.h"

namespace app::core::logging {

/// In this order: the log in `log_folder` (the support folder when none), the common storage,
/// the launch count, the in-app update, the app's version, the identity project and the account
/// service. A failing step ends the start-up; the later ones do not run.
platform::Result<void> initCommonServices(const std::optional<QString>& log_folder);

}  // namespace app::core::logging
