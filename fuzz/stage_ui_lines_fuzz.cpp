// The renderer's reader of the UI link: any bytes, cut into reads of a size the first byte picks
// and read under a line bound the second byte picks, give the same messages as when they come in
// one read.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string_view>

#include "fuzz/fuzz_input.h"
#include "shared/ipc_messages/server_message.h"
#include "xr_stage/stage_plugins/ui_connector/ui_line_reader.h"

namespace {

using ipc_messages::ServerMessage;
using xr_stage::stage_plugins::ui_connector::UiLineReader;

std::deque<ServerMessage> read_all(std::string_view bytes, std::size_t chunk, std::size_t bound) {
  UiLineReader reader(bound);
  std::deque<ServerMessage> out;
  for (std::size_t at = 0; at < bytes.size(); at += chunk)
    reader.feed(bytes.substr(at, chunk), out);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto input = fuzz::input_of(data, size);
  const std::size_t chunk = std::size_t{input.take_byte()} + 1;
  const std::size_t bound = std::size_t{1} << (input.take_byte() % 21);
  const auto text = input.text();
  const auto cut = read_all(text, chunk, bound);
  const auto whole = read_all(text, text.size() + 1, bound);
  if (cut.size() != whole.size()) fuzz::fail_property();
  for (std::size_t i = 0; i < cut.size(); ++i) {
    const auto a = ipc_messages::write_server_message(cut[i]);
    const auto b = ipc_messages::write_server_message(whole[i]);
    if (a.has_value() != b.has_value() || (a && *a != *b)) fuzz::fail_property();
  }
  return 0;
}
