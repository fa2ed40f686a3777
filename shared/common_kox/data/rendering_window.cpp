#include "shared/common_kox/data/rendering_window.h"

#include "shared/common_kox/json/json.h"

namespace common_kox::data {

std::string RenderingWindow::encode_to_json() const { return json::to_json(*this); }

std::optional<RenderingWindow> RenderingWindow::decode_from_json(std::string_view text) {
  auto result = json::from_json<RenderingWindow>(text);
  if (!result) return std::nullopt;
  return std::move(*result);
}

}  // namespace common_kox::data
