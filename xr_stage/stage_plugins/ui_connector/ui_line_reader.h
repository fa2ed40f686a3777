#pragma once
// UiLineReader: cuts the bytes the renderer reads from the UI link into lines and decodes each as
// a `ServerMessage`. A line may come over many reads; one longer than the bound is dropped whole,
// up to its line feed, and a line that does not decode is logged (without its quoted text) and
// skipped.

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "shared/ipc_messages/server_message.h"

namespace xr_stage::stage_plugins::ui_connector {

class UiLineReader {
 public:
  explicit UiLineReader(std::size_t max_line_bytes) : max_line_bytes_(max_line_bytes) {}

  /// Takes the bytes of one read; every message of a line they complete goes to `out`, in order.
  void feed(std::string_view bytes, std::deque<ipc_messages::ServerMessage>& out);

 private:
  void handle_line(std::deque<ipc_messages::ServerMessage>& out);

  std::size_t max_line_bytes_;
  std::string line_;
  bool discarding_ = false;
};

}  // namespace xr_stage::stage_plugins::ui_connector
