#include "xr_stage/data/global_hotkeys.h"

#include <cstddef>

namespace xr_stage::data {

using common_kox::data::HotKeyAction;
using engine::input::KeyCode;

namespace {
constexpr std::size_t kActionCount = json_names(HotKeyAction{}).size();
}  // namespace

HotKeyMap default_hotkeys() {
  HotKeyMap out;
  for (std::size_t i = 0; i < kActionCount; ++i)
    out.emplace(static_cast<HotKeyAction>(i), std::nullopt);
  out[HotKeyAction::BackToRiRidid] = std::vector<KeyCode>{KeyCode::SuperLeft, KeyCode::KeyE};
  return out;
}

MouseShortcutMap default_mouse_shortcuts() {
  MouseShortcutMap out;
  for (std::size_t i = 0; i < kActionCount; ++i)
    out.emplace(static_cast<HotKeyAction>(i), std::nullopt);
  out[HotKeyAction::BackToRiRidid] = GlobalMouseButton{global_mouse_button::Middle{}};
  return out;
}

}  // namespace xr_stage::data
