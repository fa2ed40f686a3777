#pragma once
// A settings value together with the file that keeps it: loaded when made (the default written
// first when there is no file), then read, changed, saved, reloaded and reverted.

#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>
#include <tl/expected.hpp>

#include "shared/common_kox/logging/logging.h"
#include "shared/persistent_store/fatal.h"
#include "shared/persistent_store/format.h"
#include "shared/persistent_store/log.h"
#include "shared/persistent_store/storage.h"

namespace persistent_store {

using Result = tl::expected<void, StoreError>;

/// A file-backed value. Loaded while it holds a value; revertible when it keeps a default.
template <class T>
class Persistent {
 public:
  /// Opens the resource: writes the default when no file is there, else reads the file (when
  /// `loaded`). With `revert_on_errors` an undecodable file is replaced by the default.
  static tl::expected<Persistent, StoreError> create(std::string name, StorageFormat format,
                                                     Storage storage, bool loaded, T default_value,
                                                     bool revertible, bool revert_on_errors) {
    if (revert_on_errors && !revertible) {
      fatal(
          "revert to default on deserialization errors is set for a non-revertible persistent "
          "resource");
    }
    Persistent p(std::move(name), format, std::move(storage), revert_on_errors);
    auto& log = persistent_log();
    const auto path = p.storage_.text();
    FolderLock lock(p.storage_.path, true);
    p.storage_.remove_stale_temporaries();
    if (!p.storage_.occupied()) {
      if (auto made = p.storage_.initialize(); !made) {
        log->error("failed to create the parent directory for {} at {}: {}", p.name_, path,
                   made.error().text);
        return tl::unexpected(made.error());
      }
      if (auto written = p.storage_.write(p.name_, p.format_, default_value); !written) {
        p.log_failure(written.error(), "failed to save default {} to {}");
        return tl::unexpected(written.error());
      }
      log->info("saved default {} to {}", p.name_, path);
      if (loaded) p.value_ = default_value;
      if (revertible) p.default_ = std::move(default_value);
      return p;
    }
    if (revertible) p.default_ = std::move(default_value);
    if (!loaded) return p;
    auto value = p.storage_.template read<T>(p.name_, p.format_);
    if (value) {
      log->info("loaded {} from {}", p.name_, path);
      p.value_ = std::move(*value);
      return p;
    }
    if (value.error().kind == StoreError::Kind::Filesystem ||
        value.error().kind == StoreError::Kind::Unreadable) {
      log->error("failed to load {} from {}: {}", p.name_, path, value.error().text);
      return tl::unexpected(value.error());
    }
    log->error("failed to load {} from {} due to a deserialization error", p.name_, path);
    if (!revert_on_errors) return tl::unexpected(value.error());
    log->info("attempting to revert {} to default in {} automatically", p.name_, path);
    if (!p.write_default() || !p.revert_to_default_in_memory()) {
      return tl::unexpected(value.error());
    }
    return p;
  }

  /// The default, kept in memory only: for a file that can be neither read nor replaced while
  /// the program runs. Every save, revert to the file and reload is refused with `reason`, so the
  /// file at the path is never replaced.
  static Persistent unsaved(std::string name, StorageFormat format, Storage storage,
                            T default_value, std::string reason) {
    Persistent p(std::move(name), format, std::move(storage), false);
    p.value_ = default_value;
    p.default_ = std::move(default_value);
    p.unsaved_reason_ = std::move(reason);
    return p;
  }

  const std::string& name() const { return name_; }
  StorageFormat format() const { return format_; }
  const Storage& storage() const { return storage_; }
  bool is_loaded() const { return value_.has_value(); }
  bool is_revertible() const { return default_.has_value(); }

  const T& get() const {
    if (!value_) fatal(fmt::format("tried to get unloaded {}", name_));
    return *value_;
  }

  /// Write access; nothing is saved until `persist`.
  T& get_mut() {
    if (!value_) fatal(fmt::format("tried to get unloaded {} mutably", name_));
    return *value_;
  }

  /// Changes the value in place and saves it; a failed save keeps the change in memory.
  template <class Modifier>
  Result update(Modifier&& modify) {
    if (!value_) fatal(fmt::format("tried to update unloaded {}", name_));
    modify(*value_);
    return persist();
  }

  Result persist() {
    if (!value_) fatal(fmt::format("tried to save unloaded {}", name_));
    FolderLock lock(storage_.path, true);
    return save_value(*value_);
  }

  /// Marks the value in memory as changed but not saved; `save_changes` writes it. Many changes
  /// then cost one save.
  void mark_changed() { unsaved_ = Unsaved{}; }
  /// The same for a file that is to hold `file_value` instead: memory may keep filled-in
  /// defaults that the file must not get.
  void mark_changed(T file_value) { unsaved_ = Unsaved{std::move(file_value)}; }
  /// True while a change waits for its save: marked, or a save that failed for a reason that
  /// may pass (a full disk, no descriptor left).
  bool has_unsaved_change() const { return unsaved_.has_value(); }

  /// Writes the change that waits, if any; a failure keeps it waiting for a later try.
  Result save_changes() {
    if (!unsaved_) return {};
    if (!value_) fatal(fmt::format("tried to save unloaded {}", name_));
    FolderLock lock(storage_.path, true);
    const Unsaved waiting = *unsaved_;
    return save_value(waiting.file_value ? *waiting.file_value : *value_);
  }

  /// Reads the file again; a failure keeps the value.
  Result reload() {
    FolderLock lock(storage_.path, false);
    return reload_unlocked();
  }

  /// Reads the file again, changes the value and saves it, with no other writer in between;
  /// when the reload fails the value in memory is changed and saved.
  template <class Modifier>
  Result reload_and_update(Modifier&& modify) {
    FolderLock lock(storage_.path, true);
    (void)reload_unlocked();
    if (!value_) fatal(fmt::format("tried to update unloaded {}", name_));
    modify(*value_);
    return save_value(*value_);
  }

  /// Writes the default to the file and, when loaded, into memory.
  Result revert_to_default() {
    if (!default_) fatal(fmt::format("tried to revert non-revertible {}", name_));
    FolderLock lock(storage_.path, true);
    if (auto written = write_default(); !written) return written;
    if (!value_) return {};
    unsaved_.reset();
    return revert_to_default_in_memory();
  }

  /// Resets the value to the default; the file is not touched.
  Result revert_to_default_in_memory() {
    if (!default_) fatal(fmt::format("tried to revert non-revertible {}", name_));
    value_ = *default_;
    persistent_log()->info("reverted {} to default in memory", name_);
    return {};
  }

 private:
  Persistent(std::string name, StorageFormat format, Storage storage, bool revert_on_errors)
      : name_(std::move(name)),
        format_(format),
        storage_(std::move(storage)),
        revert_on_errors_(revert_on_errors) {}

  // `what` has the name and path placeholders; a filesystem error adds its text.
  void log_failure(const StoreError& error, std::string_view what) const {
    auto& log = persistent_log();
    if (error.kind == StoreError::Kind::Filesystem) {
      log->error("{}: {}", fmt::format(fmt::runtime(what), name_, storage_.text()), error.text);
    } else {
      log->error("{} due to a serialization error",
                 fmt::format(fmt::runtime(what), name_, storage_.text()));
    }
  }

  // The refusal of a save or a read when the value lives in memory only.
  std::optional<StoreError> refusal() const {
    if (!unsaved_reason_) return std::nullopt;
    StoreError error{
        StoreError::Kind::Filesystem,
        fmt::format("{} cannot be saved to {}: {}", name_, storage_.text(), *unsaved_reason_)};
    persistent_log()->error("{}", error.text);
    return error;
  }

  // A value that cannot be written (not a number, say) never will be: only a failure of the
  // file system keeps the change waiting.
  Result save_value(const T& value) {
    if (auto refused = refusal()) {
      unsaved_.reset();
      return tl::unexpected(std::move(*refused));
    }
    auto written = storage_.write(name_, format_, value);
    if (!written) {
      log_failure(written.error(), "failed to save new {} to {}");
      if (written.error().kind != StoreError::Kind::Filesystem) {
        unsaved_.reset();
      } else if (!unsaved_) {
        unsaved_ = Unsaved{};
      }
      return written;
    }
    unsaved_.reset();
    persistent_log()->info("saved new {} to {}", name_, storage_.text());
    return {};
  }

  Result write_default() {
    if (auto refused = refusal()) return tl::unexpected(std::move(*refused));
    auto written = storage_.write(name_, format_, *default_);
    if (!written) {
      log_failure(written.error(), "failed to revert {} to default in {}");
      return written;
    }
    persistent_log()->info("reverted {} to default in {}", name_, storage_.text());
    return {};
  }

  Result reload_unlocked() {
    if (auto refused = refusal()) return tl::unexpected(std::move(*refused));
    auto& log = persistent_log();
    auto value = storage_.template read<T>(name_, format_);
    if (value) {
      value_ = std::move(*value);
      unsaved_.reset();
      log->info("reloaded {} from {}", name_, storage_.text());
      return {};
    }
    if (value.error().kind == StoreError::Kind::Filesystem ||
        value.error().kind == StoreError::Kind::Unreadable) {
      log->error("failed to reload {} from {}: {}", name_, storage_.text(), value.error().text);
      return tl::unexpected(value.error());
    }
    log->error("failed to reload {} from {} due to a deserialization error", name_,
               storage_.text());
    if (!revert_on_errors_) return tl::unexpected(value.error());
    log->info("attempting to revert {} to default in {} automatically", name_, storage_.text());
    if (!write_default()) return tl::unexpected(value.error());
    if (value_) (void)revert_to_default_in_memory();
    return {};
  }

  std::string name_;
  StorageFormat format_;
  Storage storage_;
  bool revert_on_errors_;
  std::optional<T> value_;
  std::optional<T> default_;
  std::optional<std::string> unsaved_reason_;
  // A change not in the file yet, and what the file is to hold when that is not the value.
  struct Unsaved {
    std::optional<T> file_value;
  };
  std::optional<Unsaved> unsaved_;
};

}  // namespace persistent_store
