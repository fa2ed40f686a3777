// The VITURE helper's frames as they arrive on its pipe: a length-prefixed frame, then the
// message in it.

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_input.h"
#include "glasses/glasses_drivers/viture/viture_bridge_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace viture = glasses_drivers::viture;
  (void)viture::decode_bridge_event(std::span<const std::uint8_t>(data, size));

  // The stream reader over a pipe that holds the input and then ends.
  int fds[2];
  if (size > 60000 || pipe(fds) != 0) return 0;
  std::size_t written = 0;
  while (written < size) {
    auto n = write(fds[1], data + written, size - written);
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  close(fds[1]);
  for (int i = 0; i < 4; ++i) {
    auto message = viture::read_bridge_message(fds[0], std::nullopt, [] { return true; });
    if (!message) break;
    std::vector<std::uint8_t> out;
    viture::write_bridge_event(*message, out);
    auto again = viture::decode_bridge_event(out);
    if (!again) fuzz::fail_property();
  }
  close(fds[0]);
  return 0;
}
