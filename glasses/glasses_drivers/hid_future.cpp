#include "glasses/glasses_drivers/hid_future.h"

#include <cstdio>
#include <cstdlib>

#include "glasses/glasses_drivers/log.h"
#include "shared/common_kox/logging/logging.h"

namespace glasses_drivers {

void hid_future_fatal(std::string_view message) {
  hid_future_log()->critical("{}", message);
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  std::abort();
}

}  // namespace glasses_drivers
