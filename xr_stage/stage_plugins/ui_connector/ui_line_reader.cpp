#include "xr_stage/stage_plugins/ui_connector/ui_line_reader.h"

#include <type_traits>
#include <utility>
#include <variant>

#include "xr_stage/stage_plugins/ui_connector/log.h"

namespace xr_stage::stage_plugins::ui_connector {
namespace {

using ipc_messages::ServerMessage;

// A parse error quotes the text it stumbled on, which may be typed keys: the quotes stay, what
// they held does not.
std::string without_quoted_text(std::string_view error) {
  std::string out;
  bool quoted = false;
  for (const char c : error) {
    if (c == '"') {
      out += quoted ? "\"" : "\"...";
      quoted = !quoted;
    } else if (!quoted) {
      out += c;
    }
  }
  return out;
}

// Only the variant goes to the log: payloads carry typed keys and popup texts.
std::string_view variant_name(const ServerMessage& message) {
  return std::visit([](const auto& v) { return std::decay_t<decltype(v)>::json_variant().name; },
                    static_cast<const ServerMessage::variant&>(message));
}

}  // namespace

void UiLineReader::feed(std::string_view bytes, std::deque<ServerMessage>& out) {
  while (!bytes.empty()) {
    const auto feed = bytes.find('\n');
    const auto part = bytes.substr(0, feed);
    if (!discarding_) line_.append(part);
    if (!discarding_ && line_.size() > max_line_bytes_) {
      log()->warn("Dropped an incoming line longer than {} bytes", max_line_bytes_);
      line_.clear();
      discarding_ = true;
    }
    if (feed == std::string_view::npos) return;
    bytes.remove_prefix(feed + 1);
    if (discarding_) {
      discarding_ = false;
      continue;
    }
    handle_line(out);
    line_.clear();
  }
}

void UiLineReader::handle_line(std::deque<ServerMessage>& out) {
  if (line_.empty()) return;
  auto message = ipc_messages::read_server_message(line_);
  if (!message) {
    log()->warn("Got invalid message (parse error: {}): {} bytes",
                without_quoted_text(message.error().text), line_.size());
    return;
  }
  log()->debug("Got message: {}", variant_name(*message));
  out.push_back(std::move(*message));
}

}  // namespace xr_stage::stage_plugins::ui_connector
