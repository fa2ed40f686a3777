#pragma once
// Where a persisted value lives: one file, read whole and replaced whole.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "shared/persistent_store/format.h"

namespace persistent_store {

/// Largest file a resource is read from; settings files are a few KiB.
inline constexpr std::size_t kMaxFileBytes = std::size_t{4} << 20;

/// The file of a resource. A write goes to a temporary file in the same folder, is flushed and
/// renamed over the old file, so a crash never leaves a torn file behind.
struct Storage {
  std::filesystem::path path;

  /// The path as text, as log lines show it.
  std::string text() const;
  /// True when anything (a folder too) exists at the path.
  bool occupied() const;
  /// Creates the folder that holds the file, with every missing ancestor.
  tl::expected<void, StoreError> initialize() const;
  /// The whole file. Only a regular file up to `kMaxFileBytes` is read; anything else at the
  /// path is `Unreadable`, a folder a filesystem error.
  tl::expected<std::string, StoreError> read_bytes() const;
  tl::expected<void, StoreError> write_bytes(std::string_view text) const;
  /// Removes the temporary files that writes of processes no longer running left beside the
  /// file when they were killed mid-write.
  void remove_stale_temporaries() const;

  template <class T>
  tl::expected<T, StoreError> read(std::string_view name, StorageFormat format) const {
    auto bytes = read_bytes();
    if (!bytes) return tl::unexpected(bytes.error());
    return deserialize<T>(format, name, *bytes);
  }

  /// Serializes first: a value that cannot be written leaves the file untouched.
  template <class T>
  tl::expected<void, StoreError> write(std::string_view name, StorageFormat format,
                                       const T& value) const {
    auto text = serialize(format, name, value);
    if (!text) return tl::unexpected(text.error());
    return write_bytes(*text);
  }
};

/// An advisory lock on the folder of a file, held around each write and each reload-and-write,
/// so that two programs sharing a file (the renderer and the native library share the saved
/// display setups) never interleave their changes. Waits a bounded time, then goes on unlocked.
class FolderLock {
 public:
  FolderLock(const std::filesystem::path& file, bool exclusive);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace persistent_store
