#pragma once
// Opening of every settings file: NAME.json in the given folder, pretty JSON, revertible.

#include <filesystem>
#include <string_view>

#include <fmt/format.h>

#include "shared/persistent_store/log.h"
#include "shared/persistent_store/persistent_builder.h"

namespace persistent_store {

namespace init_detail {
/// Sets an undecodable file aside as NAME.json.bad (replacing an older one) and prints where.
void keep_unreadable_file(const std::filesystem::path& path);
void print_load_failure(const StoreError& error);
/// Says on standard error that the settings cannot be opened and ends the program with status 1.
[[noreturn]] void stop_at_start_up(const StoreError& error);

template <class T>
tl::expected<Persistent<T>, StoreError> open_or_set_aside(const std::filesystem::path& path,
                                                          std::string_view name,
                                                          const T& default_value) {
  auto build = [&] {
    return PersistentBuilder<T>()
        .name(std::string(name))
        .format(StorageFormat::JsonPretty)
        .path(path)
        .default_value(default_value)
        .revertible(true)
        .build();
  };
  auto first = build();
  if (first) return first;
  print_load_failure(first.error());
  // Only an unusable file is set aside; one that cannot be read for another reason stays, so a
  // passing failure never costs the user's settings.
  if (first.error().sets_file_aside()) keep_unreadable_file(path);
  return build();
}
}  // namespace init_detail

/// Opens `folder`/`name`.json with `default_value` as the default. A missing file is created
/// with the default; a file that cannot be decoded, or is no settings file (a FIFO, a device, a
/// huge file), is kept beside it as NAME.json.bad and replaced by the default; when the file still
/// cannot be opened (it cannot be read, is a folder, or its folder cannot be made or written) the
/// program stops with "failed to initialize persistent data" and status 1.
template <class T>
Persistent<T> init_persistent(const std::filesystem::path& folder, std::string_view name,
                              const T& default_value) {
  auto opened =
      init_detail::open_or_set_aside(folder / (std::string(name) + ".json"), name, default_value);
  if (!opened) init_detail::stop_at_start_up(opened.error());
  return std::move(*opened);
}

/// As `init_persistent`, for a file opened while the program runs: when the file cannot be
/// opened the program goes on with the default in memory, and every save says that the file
/// cannot be saved.
template <class T>
Persistent<T> init_persistent_or_defaults(const std::filesystem::path& folder,
                                          std::string_view name, const T& default_value) {
  const auto path = folder / (std::string(name) + ".json");
  auto opened = init_detail::open_or_set_aside(path, name, default_value);
  if (opened) return std::move(*opened);
  persistent_log()->error(
      "{} cannot be opened from {}: {}; going on with the defaults, which are not saved", name,
      path.string(), opened.error().text);
  return Persistent<T>::unsaved(std::string(name), StorageFormat::JsonPretty, Storage{path},
                                default_value, opened.error().text);
}

}  // namespace persistent_store
