#include "platform/platform.h"

#include <cstdlib>
#include <string_view>

namespace platform {

bool use_fake_backends() {
  const char* value = std::getenv("ORVELXR_PLATFORM");
  return value != nullptr && std::string_view(value) == "fake";
}

}  // namespace platform
