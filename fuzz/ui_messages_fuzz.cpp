// Both UI-link message enums: a line that reads must write back to a line that reads the same.

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_input.h"
#include "shared/ipc_messages/client_message.h"
#include "shared/ipc_messages/server_message.h"

namespace {

template <class Read, class Write>
void check_line(std::string_view text, Read read, Write write) {
  auto message = read(text);
  if (!message) return;
  auto first = write(*message);
  if (!first) return;
  auto again = read(*first);
  if (!again) fuzz::fail_property();
  auto second = write(*again);
  if (!second || *second != *first) fuzz::fail_property();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto input = fuzz::input_of(data, size);
  bool server = input.take_byte() & 1;
  if (server) {
    check_line(input.text(), ipc_messages::read_server_message, ipc_messages::write_server_message);
  } else {
    check_line(input.text(), ipc_messages::read_client_message, ipc_messages::write_client_message);
  }
  return 0;
}
