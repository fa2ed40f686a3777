#include "native_core/api/run_as_admin.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "native_core/api/log.h"
#include "shared/common_kox/logging/logging.h"

extern char** environ;

namespace native_core::api::run_as_admin {
namespace {

namespace fs = std::filesystem;

tl::unexpected<platform::Error> launch_failed(platform::ErrorKind kind) {
  return platform::fail(kind, std::string(kLaunchFailed));
}

// Owned by root and writable by no one else: no other user could have put it there.
bool root_only(const struct stat& info) {
  return info.st_uid == 0 && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The resolved file when it and every folder above it are root's alone; else the reason.
platform::Result<fs::path> trusted_file(const std::string& file, const std::string& folder) {
  fs::path path(file);
  if (path.is_relative()) path = fs::path(folder) / path;
  if (path.is_relative())
    return platform::fail(platform::ErrorKind::Refused,
                          fmt::format("{} is not an absolute path", path.string()));
  std::error_code error;
  const fs::path real = fs::canonical(path, error);
  if (error) {
    return platform::fail(platform::errno_kind(error.value()),
                          fmt::format("{}: {}", path.string(), error.message()), error.value());
  }
  struct stat info {};
  if (stat(real.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || (info.st_mode & S_IXUSR) == 0) {
    return platform::fail(platform::ErrorKind::Refused,
                          fmt::format("{} is not an executable file", real.string()));
  }
  for (fs::path at = real;; at = at.parent_path()) {
    if (stat(at.c_str(), &info) != 0 || !root_only(info)) {
      return platform::fail(platform::ErrorKind::Refused,
                            fmt::format("{} can be changed by users other than root", at.string()));
    }
    if (at == at.root_path()) break;
  }
  return real;
}

std::vector<std::string> split_blanks(const std::optional<std::string>& text) {
  std::vector<std::string> parts;
  if (!text) return parts;
  std::istringstream in(*text);
  for (std::string part; in >> part;) parts.push_back(part);
  return parts;
}

// Version numbers of the fixed file information block that follows its signature.
constexpr std::array<unsigned char, 4> kFixedInfoSignature = {0xBD, 0x04, 0xEF, 0xFE};
constexpr std::uint32_t kFixedInfoStructVersion = 0x00010000;
constexpr std::uintmax_t kLargestDriverFile = 64u * 1024 * 1024;

std::uint32_t little_endian_u32(const char* p) {
  std::uint32_t v = 0;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

platform::Result<void> run_elevated(std::string_view elevator, const std::string& file,
                                    const std::optional<std::string>& parameters,
                                    const std::string& folder) {
  auto trusted = trusted_file(file, folder);
  if (!trusted) {
    run_as_admin_log()->error("Refusing to start {} with admin privileges: {}", file,
                              trusted.error().text);
    return launch_failed(trusted.error().kind);
  }
  std::vector<std::string> argv_text = {std::string(elevator), trusted->string()};
  for (auto& p : split_blanks(parameters)) argv_text.push_back(std::move(p));
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = 0;
  const int spawned =
      posix_spawn(&pid, argv_text[0].c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    run_as_admin_log()->error("Failed to start {}: {}", argv_text[0], std::strerror(spawned));
    return launch_failed(platform::errno_kind(spawned));
  }
  // The call does not wait; a reaper collects the process and logs a refusal of the consent.
  std::thread([pid, what = trusted->string()] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && (WEXITSTATUS(status) == 126 || WEXITSTATUS(status) == 127)) {
      run_as_admin_log()->error("Elevation for {} was refused or failed (status {})", what,
                                WEXITSTATUS(status));
    }
  }).detach();
  return {};
}

platform::Result<void> run_as_admin(const std::string& file,
                                    const std::optional<std::string>& parameters,
                                    const std::string& folder) {
  return run_elevated(kElevator, file, parameters, folder);
}

std::optional<std::string> get_driver_version(const std::string& path) {
  std::error_code error;
  const auto size = fs::file_size(path, error);
  if (error || size > kLargestDriverFile) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  if (!in.read(bytes.data(), static_cast<std::streamsize>(size))) return std::nullopt;
  const std::string_view signature(reinterpret_cast<const char*>(kFixedInfoSignature.data()), 4);
  // Signature, structure version, then the file version's most and least significant halves.
  for (std::size_t at = bytes.find(signature); at != std::string::npos && at + 16 <= bytes.size();
       at = bytes.find(signature, at + 1)) {
    if (little_endian_u32(bytes.data() + at + 4) != kFixedInfoStructVersion) continue;
    const std::uint32_t ms = little_endian_u32(bytes.data() + at + 8);
    const std::uint32_t ls = little_endian_u32(bytes.data() + at + 12);
    return fmt::format("{}.{}.{}.{}", ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF);
  }
  return std::nullopt;
}

bool is_test_signing_enabled() {
  // The kernel's counterpart of the options: enforcement of module signatures (bit 0), which a
  // lockdown of the kernel also forces; there is no test-signing mode (bit 1).
  std::ifstream enforce("/sys/module/module/parameters/sig_enforce");
  std::string value;
  if (!(enforce >> value)) return false;
  std::uint32_t options = value == "Y" ? 1u : 0u;
  std::ifstream lockdown("/sys/kernel/security/lockdown");
  std::string modes;
  if (std::getline(lockdown, modes) && modes.find("[none]") == std::string::npos &&
      modes.find('[') != std::string::npos) {
    options = 1u;
  }
  return test_signing_from_options(options);
}

}  // namespace native_core::api::run_as_admin
