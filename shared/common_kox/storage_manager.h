#pragma once
// Where the programs meet outside the bridge: the per-user storage folder and the UI link's
// socket.

#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace common_kox::storage_manager {

/// Why a place could not be named.
struct StorageError {
  enum class Kind {
    NoHome,        // the user's configuration or runtime folder cannot be found
    UnsafeFolder,  // the fall-back socket folder is not private to this user
    TooLong,       // the socket path does not fit a Unix socket address
  };
  Kind kind;
  std::string message;
  bool operator==(const StorageError&) const = default;
};

/// "$XDG_CONFIG_HOME/orvel_xr/storage", with $XDG_CONFIG_HOME defaulting to "$HOME/.config" and
/// $HOME to the user's home in the password database. Built anew on every call; not created.
tl::expected<std::string, StorageError> base_storage_directory();

/// The storage folder, or the end of the program with "cannot find the storage folder: ...":
/// without it no setting could be kept.
std::string base_storage_directory_or_stop();

/// `name` in $XDG_RUNTIME_DIR; without that variable, or when it names no folder of this user that
/// is closed to everyone else (logged), in a private 0700 folder of our own under the temp folder,
/// which is created when missing and refused when it is not ours or not private.
/// TooLong when the path would not fit a Unix socket address.
tl::expected<std::string, StorageError> runtime_path(std::string_view name);

/// The path of the UI link's Unix socket, "orvelxr.sock" in $XDG_RUNTIME_DIR; without that
/// variable in a private 0700 folder of our own under the temp folder, which is created when
/// missing and refused when it is not ours or not private.
tl::expected<std::string, StorageError> ui_socket_name();

}  // namespace common_kox::storage_manager
