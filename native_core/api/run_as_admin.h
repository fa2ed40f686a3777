#pragma once
// The driver helpers of `api::run_as_admin`: starting an installer with administrator rights,
// reading a driver file's version, and whether the kernel loads drivers that are not signed.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace native_core::api::run_as_admin {

inline constexpr std::string_view kLaunchFailed = "Failed to launch process with admin privileges";
/// The program that asks for the administrator's consent and starts the file.
inline constexpr std::string_view kElevator = "/usr/bin/pkexec";

/// Starts `file` (taken in `folder` when relative) with administrator rights and returns at
/// once. Only a regular, executable file that no one but root can change (the file and every
/// folder above it owned by root and writable by no one else) is started; `parameters` are split
/// at blanks into its arguments.
platform::Result<void> run_as_admin(const std::string& file,
                                    const std::optional<std::string>& parameters,
                                    const std::string& folder);
/// The same through another elevation program (tests).
platform::Result<void> run_elevated(std::string_view elevator, const std::string& file,
                                    const std::optional<std::string>& parameters,
                                    const std::string& folder);

/// "major.minor.build.revision" of a driver file's fixed version information; none when the
/// file cannot be read or carries none.
std::optional<std::string> get_driver_version(const std::string& path);

/// True when the kernel's code-integrity options let unsigned drivers load.
bool is_test_signing_enabled();
/// The rule on the two lowest option bits (enabled, test signing): true unless enforcement is
/// on without test signing.
constexpr bool test_signing_from_options(std::uint32_t options) { return (options & 3u) != 1u; }

}  // namespace native_core::api::run_as_admin
