#pragma once
// Installing a checked update package: a tar archive (gzip, xz or none) of the program folder.
// The confined extractor unpacks it into a fresh staging folder beside the program folder; once
// it is on the disk, one atomic exchange puts it in the program folder's place, and the old
// folder is kept beside it as ".NAME.old" until the new program has started.
// Only a folder the user owns that is marked as the program's own install (the file
// ".orvelxr-install" in it) is ever replaced, and only by a package that carries the same mark
// with its version in it, no older than the running one: a program started from a folder shared
// with other files (~/bin) is never swapped away, and an old signed package is never put back.

#include <QString>

#include <cstdint>
#include <filesystem>

#include "app/core/error.h"

namespace app::services::update {

struct PackageLimits {
  std::int64_t maxEntries = 20000;
  std::int64_t maxBytes = std::int64_t{2} << 30;
};

/// The folder of the running program: the folder above "bin" when the program sits in one, else
/// the program's own folder.
std::filesystem::path running_install_folder();

inline constexpr auto kInstallMark = ".orvelxr-install";

/// Whether `folder` and the folder holding it belong to this user and may be written.
bool user_owned(const std::filesystem::path& folder);
/// Whether `folder` is the user's own install of the program: user-owned and marked.
bool own_install(const std::filesystem::path& folder);

/// Unpacks `archive` into `target`, which must be empty, through the confined extractor.
core::Result<void> unpack_confined(const std::filesystem::path& archive,
                                   const std::filesystem::path& target,
                                   const PackageLimits& limits = {});

/// Unpacks `archive` beside `install` and swaps it in; refuses a package whose mark names no
/// version or one older than `current_version`.
core::Result<void> install_package(const std::filesystem::path& archive,
                                   const std::filesystem::path& install,
                                   const QString& current_version,
                                   const PackageLimits& limits = {});

/// At the start of the program from `install`: removes the old folder that the last install
/// kept, and what an interrupted one left beside it.
void finish_earlier_install(const std::filesystem::path& install);

}  // namespace app::services::update
