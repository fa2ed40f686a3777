#include "native_core/bridge/handles.h"

namespace native_core::bridge {

std::uint64_t next_creation_stamp() {
  static std::atomic<std::uint64_t> counter{0};
  return counter.fetch_add(1);
}

}  // namespace native_core::bridge
