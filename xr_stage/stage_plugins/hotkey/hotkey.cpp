#include "xr_stage/stage_plugins/hotkey/hotkey.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "engine/app/frame_demand.h"
#include "shared/common_kox/console.h"
#include "shared/persistent_store/persistent.h"
#include "xr_stage/data/hotkey_event.h"
#include "xr_stage/stage_plugins/hotkey/log.h"
#include "xr_stage/stage_plugins/input_controller/input_gate.h"

namespace xr_stage::stage_plugins::hotkey {
namespace {

using engine::ecs::World;
using engine::input::KeyCode;
using input_simulation::SimButton;
namespace ev = input_simulation::sim_event;
namespace button = data::global_mouse_button;

constexpr std::string_view kListening = "Starting to listen for middle button clicks";
constexpr std::string_view kListenFailed = "Error in listening ";
constexpr std::string_view kSpawnFailed = "failed to spawn thread";

// The engine keys the listener reports as held, in the order they went down.
struct PressedKeys {
  std::vector<KeyCode> keys;
};

data::GlobalMouseButton shortcut_button(SimButton b) {
  switch (b.kind) {
    case SimButton::Left:
      return button::Left{};
    case SimButton::Right:
      return button::Right{};
    case SimButton::Middle:
      return button::Middle{};
    case SimButton::Unknown:
      break;
  }
  return button::Unknown{b.number};
}

bool same_keys(const std::vector<KeyCode>& bound, const std::vector<KeyCode>& held) {
  std::vector<KeyCode> a = bound;
  std::sort(a.begin(), a.end());
  a.erase(std::unique(a.begin(), a.end()), a.end());
  std::vector<KeyCode> b = held;
  std::sort(b.begin(), b.end());
  return a == b;
}

void key_pressed(World& world, std::vector<KeyCode>& pressed, const data::GlobalHotKeys& bindings,
                 KeyCode key) {
  if (std::find(pressed.begin(), pressed.end(), key) != pressed.end()) return;  // auto-repeat
  pressed.push_back(key);
  for (const auto& [action, keys] : bindings.hotkeys) {
    if (keys && !keys->empty() && same_keys(*keys, pressed)) {
      world.write_message(data::HotKeyEvent{action});
    }
  }
}

void button_pressed(World& world, const data::GlobalHotKeys& bindings,
                    const data::GlobalMouseButton& pressed) {
  for (const auto& [action, shortcut] : bindings.mouse_shortcuts) {
    if (shortcut && *shortcut == pressed) world.write_message(data::HotKeyEvent{action});
  }
}

bool hotkeys_running(World& world) {
  // Desktop-wide hot keys: held while the GUI has the keyboard, not by the cursor lock.
  return world.has_resource<HotkeysManager>() && !input_controller::should_block_input(world);
}

}  // namespace

void HotkeyPlugin::build(engine::app::App& app) {
  app.add_systems(engine::app::Startup, init_hotkeys);
  app.add_systems(engine::app::Update,
                  engine::app::system(listen_for_hotkeys).run_if(hotkeys_running),
                  engine::app::system(hot_key_system).run_if(hotkeys_running));
}

void init_hotkeys(World& world) {
  auto [sender, receiver] = common_kox::make_channel<HotkeyInput>(kHotkeyChannelCapacity);
  auto overflowed = std::make_shared<std::atomic<bool>>(false);
  log()->info(kListening);
  engine::app::wake_on_arrival(world, receiver);  // a hot key wakes a loop that sleeps
  HotkeysManager manager{std::move(receiver), overflowed, {}};
  try {
    manager.listener =
        std::jthread(hotkey_listener, HotkeySender{std::move(sender), overflowed, {}});
  } catch (const std::system_error&) {
    common_kox::print_line(kSpawnFailed);
    std::exit(1);
  }
  world.insert_resource(std::move(manager));
}

void hotkey_listener(std::stop_token stop, HotkeySender sender) {
  auto listened = input_simulation::listen(
      [&](const input_simulation::ListenEvent& e) { forward_hotkey_input(e, sender); },
      {input_simulation::kListenKeyboard, input_simulation::kListenMouse}, std::move(stop));
  if (!listened) {
    common_kox::print_line(
        fmt::format("{}{}", kListenFailed, input_simulation::listen_error_text(listened.error())));
    log()->warn("no global hotkeys or mouse shortcuts: {}", listened.error().detail);
  }
}

void forward_hotkey_input(const input_simulation::ListenEvent& event, HotkeySender& sender) {
  std::optional<HotkeyInput> input;
  auto key = [&](const input_simulation::SimKey& k, bool released) {
    auto code = event.physical_key ? event.physical_key : input_simulation::sim_key_to_key_code(k);
    if (!code) {
      auto text = input_simulation::unmapped_key_text(k);
      if (sender.reported.insert(text).second) common_kox::print_line(text);
      return;
    }
    input = HotkeyInput{released, *code};
  };
  if (const auto* p = std::get_if<ev::KeyPress>(&event.event)) key(p->key, false);
  if (const auto* r = std::get_if<ev::KeyRelease>(&event.event)) key(r->key, true);
  if (const auto* p = std::get_if<ev::ButtonPress>(&event.event)) {
    input = HotkeyInput{false, shortcut_button(p->button)};
  }
  if (const auto* r = std::get_if<ev::ButtonRelease>(&event.event)) {
    input = HotkeyInput{true, shortcut_button(r->button)};
  }
  if (!input) return;
  if (auto sent = sender.sender.try_send(std::move(*input));
      !sent && sent.error().kind == common_kox::SendFailure::Full) {
    sender.overflowed->store(true);
  }
}

void listen_for_hotkeys(World& world) {
  auto& manager = world.resource_mut<HotkeysManager>();
  const auto* bindings = world.get_resource<persistent_store::Persistent<data::GlobalHotKeys>>();
  auto& pressed = world.local<PressedKeys>().keys;
  // Some releases may be among the dropped events: start again from nothing held.
  if (manager.overflowed && manager.overflowed->exchange(false)) pressed.clear();
  while (auto input = manager.receiver.try_receive()) {
    if (const auto* key = std::get_if<KeyCode>(&input->input)) {
      if (input->released) {
        pressed.erase(std::remove(pressed.begin(), pressed.end(), *key), pressed.end());
      } else if (bindings) {
        key_pressed(world, pressed, bindings->get(), *key);
      }
    } else if (!input->released && bindings) {
      button_pressed(world, bindings->get(), std::get<data::GlobalMouseButton>(input->input));
    }
  }
}

}  // namespace xr_stage::stage_plugins::hotkey
