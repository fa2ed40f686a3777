// Remote OpenTrack datagrams: any sender that reaches the port can send any bytes, and a pose that
// is taken must be finite.

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_input.h"
#include "shared/ar_driver_utils/opentrack_pose.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto pose =
      ar_driver_utils::opentrack_pose_from_packet(std::span<const std::uint8_t>(data, size));
  if (!pose) return 0;
  for (float v : *pose) {
    if (!std::isfinite(v)) fuzz::fail_property();
  }
  return 0;
}
