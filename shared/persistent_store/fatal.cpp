#include "shared/persistent_store/fatal.h"

#include <cstdio>
#include <cstdlib>

#include "shared/common_kox/logging/logging.h"
#include "shared/persistent_store/log.h"

namespace persistent_store {

void fatal(std::string_view message) {
  persistent_log()->critical("{}", message);
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  std::abort();
}

}  // namespace persistent_store
