#include "shared/persistent_store/persistent_store.h"

#include <cstdio>
#include <cstdlib>

#include "shared/common_kox/console.h"
#include "shared/persistent_store/log.h"

namespace persistent_store::init_detail {

void print_load_failure(const StoreError& error) {
  common_kox::print_line("Failed to load persistent data: " + error.text);
}

void stop_at_start_up(const StoreError& error) {
  const auto message = fmt::format("failed to initialize persistent data: {}", error.text);
  auto log = persistent_log();
  log->critical("{}", message);
  log->flush();
  std::fflush(stdout);
  (void)common_kox::flush_console();  // _Exit skips the flush at exit
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  // Not exit(): other threads may be running, and static destructors must not race them.
  std::_Exit(1);
}

void keep_unreadable_file(const std::filesystem::path& path) {
  auto kept = path;
  kept += ".bad";
  std::error_code error;
  std::filesystem::rename(path, kept, error);
  if (error) {
    persistent_log()->error("could not set the unreadable {} aside: {}", path.string(),
                            error.message());
    return;
  }
  common_kox::print_line("Kept unreadable Persistent file as: " + kept.string());
  persistent_log()->warn("the unreadable {} was kept as {}; it is replaced by the default",
                         path.string(), kept.string());
}

}  // namespace persistent_store::init_detail
