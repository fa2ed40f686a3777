// The bridge's argument decoding of every function id: the first byte picks the function, the
// second how the declared length relates to the bytes, the rest is the argument buffer. Only the
// decoding runs (as the dispatcher does before it queues a call); no operation is started.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "native_core/bridge_generated/api_table.h"
#include "native_core/wire/reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto input = fuzz::input_of(data, size);
  const auto functions = native_core::bridge_generated::api_table().functions();
  if (functions.empty()) return 0;
  const auto& function = functions[input.take_byte() % functions.size()];
  const auto length_form = input.take_byte();
  const auto n = static_cast<std::int64_t>(input.bytes.size());
  // The sender's length is usually right; sometimes short, long or negative.
  std::int64_t declared = n;
  switch (length_form % 8) {
    case 5:
      declared = n - 1;
      break;
    case 6:
      declared = n + 1;
      break;
    case 7:
      declared = -1;
      break;
    default:
      break;
  }
  // An exact copy, so a read past the buffer is seen by the sanitizers.
  std::vector<std::uint8_t> buffer(input.bytes.begin(), input.bytes.end());
  native_core::wire::WireReader reader(buffer.empty() ? nullptr : buffer.data(), buffer.size(),
                                       declared);
  try {
    auto job = function.prepare(reader);
    if (job && reader.failed()) fuzz::fail_property();
  } catch (...) {
    // The dispatcher turns an exception of the decoding into a Panic reply.
  }
  return 0;
}
