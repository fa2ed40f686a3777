#include "shared/common_kox/data/cli_args.h"

#include "shared/common_kox/json/json.h"

namespace common_kox::data {

std::optional<std::string> CliArgs::stringify() const {
  // The writer turns a non-finite float into null and copies text bytes as they are; either
  // makes a line the renderer refuses, so a text that does not read back counts as a failure.
  std::string text = json::to_json(*this);
  if (!json::from_json<CliArgs>(text)) return std::nullopt;
  return text;
}

tl::expected<CliArgs, json::Error> CliArgs::from_json(std::string_view text) {
  return json::from_json<CliArgs>(text);
}

}  // namespace common_kox::data
