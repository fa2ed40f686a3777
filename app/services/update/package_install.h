#pragma once
// Installing a checked update package: a tar archive (gzip, xz or none) of the program folder.
// The confined extractor unpacks it into a fresh staging folder beside the program folder, and
// the staging folder then takes the program folder's place by rename; the old one is removed.
// Only a folder the user owns that is marked as the program's own install (the file
// ".orvelxr-install" in it) is ever replaced, and only by a package that carries the same mark:
// a program started from a folder shared with other files (~/bin) is never swapped away.

#include <QString>

#include <cstdint>
#include <filesystem>

#include <tl/expected.hpp>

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
tl::expected<void, QString> unpack_confined(const std::filesystem::path& archive,
                                            const std::filesystem::path& target,
                                            const PackageLimits& limits = {});

/// Unpacks `archive` beside `install` and swaps it in by rename.
tl::expected<void, QString> install_package(const std::filesystem::path& archive,
                                            const std::filesystem::path& install,
                                            const PackageLimits& limits = {});

}  // namespace app::services::update
