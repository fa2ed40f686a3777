#include "shared/persistent_store/persistent_store.h"

#include <cstdio>

namespace persistent_store::init_detail {

void print_load_failure(const StoreError& error) {
  std::printf("Failed to load persistent data: %s\n", error.text.c_str());
  std::fflush(stdout);
}

void keep_unreadable_file(const std::filesystem::path& path) {
  auto kept = path;
  kept += ".bad";
  std::error_code error;
  std::filesystem::rename(path, kept, error);
  if (error) {
    common_kox::logging::logger("persistent_store::persistent")
        ->error("could not set the unreadable {} aside: {}", path.string(), error.message());
    return;
  }
  std::printf("Kept unreadable Persistent file as: %s\n", kept.c_str());
  std::fflush(stdout);
  common_kox::logging::logger("persistent_store::persistent")
      ->warn("the unreadable {} was kept as {}; it is replaced by the default", path.string(),
             kept.string());
}

}  // namespace persistent_store::init_detail
