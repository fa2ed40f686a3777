#pragma once
// The browser-engine runtime's folder on disk: whether it holds a runtime, which version its
// "version.json" records, how large it is, and the install of an archive into it (unpacked
// into a staging folder beside it, checked, then moved into place entry by entry).

#include <QString>

#include <cstdint>
#include <filesystem>
#include <optional>

#include "app/core/error.h"

namespace app::services::web_engine {

/// The files a runtime must hold directly in its folder.
bool holds_runtime(const std::filesystem::path& folder);

/// The "version" of the folder's "version.json"; none when the file is missing, or unreadable
/// (then `problem` gets the reason).
std::optional<QString> read_installed_version(const std::filesystem::path& folder,
                                              QString* problem = nullptr);

/// The install record, written with two-space indentation; an error text when it fails.
std::optional<QString> write_version_json(const std::filesystem::path& folder,
                                          const QString& version, const QString& architecture,
                                          const QString& platformKey, const QString& source);

/// The bytes of the files below `folder`, links not followed; 0 when it cannot be walked.
std::int64_t folder_size(const std::filesystem::path& folder);

/// Unpacks `archive` and moves what it holds into `runtime`, which is created when missing.
/// Nothing in `runtime` changes unless the archive unpacks whole and holds a runtime at its top
/// level; files of `runtime` that the archive does not hold stay.
core::Result<void> install_runtime_archive(const std::filesystem::path& archive,
                                           const std::filesystem::path& runtime);

}  // namespace app::services::web_engine
