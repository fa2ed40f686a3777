#include "shared/common_kox/storage_manager.h"

#include <pwd.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "shared/common_kox/log.h"
#include "shared/persistent_store/fatal.h"

namespace common_kox::storage_manager {
namespace {

constexpr std::string_view kAppFolder = "orvel_xr";
constexpr std::string_view kStorageFolder = "storage";
constexpr std::string_view kSocketName = "orvelxr.sock";

using Kind = StorageError::Kind;

tl::unexpected<StorageError> failure(Kind kind, std::string message) {
  return tl::unexpected(StorageError{kind, std::move(message)});
}

// A relative value is ignored, as the XDG rules say: it would make the place depend on the
// working folder.
std::optional<std::string> absolute_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return std::string(value);
}

std::optional<std::string> passwd_home() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  while (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
         buffer.size() < (1u << 20)) {
    buffer.resize(buffer.size() * 2);
  }
  if (found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') return std::nullopt;
  return std::string(found->pw_dir);
}

std::string join(std::string base, std::string_view name) {
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  if (base != "/") base += '/';
  base += name;
  return base;
}

// The fall-back folder must be a real folder (not a link) that only this user can enter: any
// other user who could place it could also take the socket name.
tl::expected<std::string, StorageError> private_runtime_folder() {
  std::string temp = absolute_env("TMPDIR").value_or("/tmp");
  const std::string folder = join(temp, fmt::format("orvelxr-{}", getuid()));
  if (mkdir(folder.c_str(), 0700) == 0) {
    chmod(folder.c_str(), 0700);  // whatever the umask took away
  } else if (errno != EEXIST) {
    return failure(Kind::NoHome,
                   fmt::format("cannot create the folder {}: {}", folder, std::strerror(errno)));
  }
  struct stat info {};
  if (lstat(folder.c_str(), &info) != 0) {
    return failure(Kind::NoHome,
                   fmt::format("cannot inspect the folder {}: {}", folder, std::strerror(errno)));
  }
  if (!S_ISDIR(info.st_mode) || info.st_uid != getuid() || (info.st_mode & 07777) != 0700) {
    return failure(Kind::UnsafeFolder,
                   fmt::format("the folder {} is not a private folder of this user", folder));
  }
  return folder;
}

// True for a folder of this user that no one else may enter: where anyone else could write, they
// could take our lock's or socket's name before we do.
bool private_folder_of_this_user(const std::string& folder) {
  struct stat info {};
  return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid() &&
         (info.st_mode & 077) == 0;
}

}  // namespace

tl::expected<std::string, StorageError> base_storage_directory() {
  std::optional<std::string> config = absolute_env("XDG_CONFIG_HOME");
  if (!config) {
    std::optional<std::string> home = absolute_env("HOME");
    if (!home) home = passwd_home();
    if (!home) return failure(Kind::NoHome, "cannot find the user's home folder");
    config = join(*home, ".config");
  }
  return join(join(*config, kAppFolder), kStorageFolder);
}

tl::expected<std::string, StorageError> runtime_path(std::string_view name) {
  std::optional<std::string> runtime = absolute_env("XDG_RUNTIME_DIR");
  if (runtime && !private_folder_of_this_user(*runtime)) {
    auto folder = private_runtime_folder();
    if (!folder) return tl::unexpected(folder.error());
    storage_manager_log()->warn(
        "the runtime folder {} is not a private folder of this user; using {} instead", *runtime,
        *folder);
    runtime = std::move(*folder);
  }
  if (!runtime) {
    auto folder = private_runtime_folder();
    if (!folder) return tl::unexpected(folder.error());
    runtime = std::move(*folder);
  }
  std::string path = join(*runtime, name);
  // The address holds the path and its terminating zero.
  if (path.size() >= sizeof(sockaddr_un::sun_path)) {
    return failure(Kind::TooLong, fmt::format("the socket path {} is too long", path));
  }
  return path;
}

tl::expected<std::string, StorageError> ui_socket_name() { return runtime_path(kSocketName); }

std::string base_storage_directory_or_stop() {
  auto folder = base_storage_directory();
  if (!folder) {
    persistent_store::fatal(
        fmt::format("cannot find the storage folder: {}", folder.error().message));
  }
  return std::move(*folder);
}

}  // namespace common_kox::storage_manager
