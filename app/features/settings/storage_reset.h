#pragma once
// The renderer's settings reset: its JSON settings files in the storage folder go, its
// calibration files and everything else stay.

#include <QString>

#include <functional>

#include <tl/expected.hpp>

namespace app::features::settings {

struct ResetError {
  enum class Kind { NoFolder, DeleteFailed };
  Kind kind;
  QString text;
};

/// Deletes, in listing order, the direct entries of `folder` that are regular files named
/// "*.json" or "*.json.bad" without "calibration" in the name. Stops at the first deletion that
/// fails; what was deleted before stays deleted. `log` gets the progress lines. The count of
/// deleted files on success.
tl::expected<int, ResetError> resetRiRididSettings(const QString& folder,
                                                   const std::function<void(const QString&)>& log);

/// Whether an entry of that name (a regular file) is a settings file the reset deletes.
bool isResettableSettingsFile(const QString& fileName);

}  // namespace app::features::settings
