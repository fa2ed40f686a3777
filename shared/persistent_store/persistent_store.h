#pragma once
// Opening of every settings file: NAME.json in the given folder, pretty JSON, revertible.

#include <filesystem>
#include <string_view>

#include <fmt/format.h>

#include "shared/persistent_store/persistent_builder.h"

namespace persistent_store {

namespace init_detail {
/// Sets an undecodable file aside as NAME.json.bad (replacing an older one) and prints where.
void keep_unreadable_file(const std::filesystem::path& path);
void print_load_failure(const StoreError& error);
}  // namespace init_detail

/// Opens `folder`/`name`.json with `default_value` as the default. A missing file is created
/// with the default; a file that cannot be decoded is kept beside it as NAME.json.bad and replaced
/// by the default; when the file still cannot be opened (it cannot be read, or its folder cannot
/// be made or written) the program stops with "failed to initialize persistent data".
template <class T>
Persistent<T> init_persistent(const std::filesystem::path& folder, std::string_view name,
                              const T& default_value) {
  const auto path = folder / (std::string(name) + ".json");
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
  if (first) return std::move(*first);
  init_detail::print_load_failure(first.error());
  // Only an unusable file is set aside; one that cannot be read for another reason stays, so a
  // passing failure never costs the user's settings.
  if (first.error().sets_file_aside()) init_detail::keep_unreadable_file(path);
  auto second = build();
  if (!second) fatal(fmt::format("failed to initialize persistent data: {}", second.error().text));
  return std::move(*second);
}

}  // namespace persistent_store
