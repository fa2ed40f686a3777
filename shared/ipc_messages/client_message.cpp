#include "shared/ipc_messages/client_message.h"

#include "shared/common_kox/json/json.h"

namespace ipc_messages {

tl::expected<ClientMessage, common_kox::json::Error> read_client_message(std::string_view text) {
  return common_kox::json::from_json<ClientMessage>(text);
}

tl::expected<std::string, common_kox::json::Error> write_client_message(
    const ClientMessage& message) {
  // Checked: a non-finite float written as null would make the line unreadable, or turn an
  // optional field into "absent"; a text that is not UTF-8 would not read either.
  return common_kox::json::to_json_checked(message, common_kox::json::Style::Compact);
}

}  // namespace ipc_messages
