#include "shared/persistent_store/fatal.h"

#include <cstdio>
#include <cstdlib>

#include "shared/common_kox/logging/logging.h"

namespace persistent_store {

void fatal(std::string_view message) {
  common_kox::logging::logger("persistent_store::persistent")->critical("{}", message);
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  std::abort();
}

}  // namespace persistent_store
