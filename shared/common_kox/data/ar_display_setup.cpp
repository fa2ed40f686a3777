#include "shared/common_kox/data/ar_display_setup.h"

#include <utility>

namespace common_kox::data {

void RiRididDisplaySetup::insert_setup(std::string name, std::vector<ArDisplaySetupState> screens) {
  setups.insert_or_assign(std::move(name), std::move(screens));
}

void RiRididDisplaySetup::remove_setup(std::string_view name) {
  if (auto it = setups.find(std::string(name)); it != setups.end()) setups.erase(it);
}

std::vector<RenderingWindow> RiRididDisplaySetup::rendering_windows(std::string_view name) const {
  std::vector<RenderingWindow> windows;
  auto it = setups.find(std::string(name));
  if (it == setups.end()) return windows;
  windows.reserve(it->second.size());
  for (const auto& state : it->second) windows.push_back(state.rendering_window);
  return windows;
}

}  // namespace common_kox::data
