#pragma once
// HotkeyPlugin: system-wide hotkeys and mouse shortcuts. A listener thread hears every key and
// button of the desktop (taking none of them) and sends them through a bounded channel; each
// frame the held keys are matched against GlobalHotKeys and the actions of HotKeyEvent are
// carried out.

#include <atomic>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <variant>

#include <glm/vec2.hpp>

#include "engine/app/app.h"
#include "engine/ecs/world.h"
#include "engine/input/key_code.h"
#include "shared/common_kox/channel.h"
#include "xr_stage/data/global_hotkeys.h"
#include "xr_stage/input_simulation/input_simulation.h"

namespace xr_stage::stage_plugins::hotkey {

/// Key or button events that wait for the engine at most; a web panel or the settings window
/// can hold the input for long, and the desktop goes on typing meanwhile.
inline constexpr std::size_t kHotkeyChannelCapacity = 4096;

/// One key or button change heard on the desktop.
struct HotkeyInput {
  bool released = false;
  std::variant<engine::input::KeyCode, data::GlobalMouseButton> input;
};

/// The listener's end of the channel, with what it has reported once already.
struct HotkeySender {
  common_kox::Sender<HotkeyInput> sender;
  /// Set when an event was dropped on a full channel: the held keys are no longer known.
  std::shared_ptr<std::atomic<bool>> overflowed;
  /// The report lines of keys without an engine key code printed so far; each is printed once,
  /// as the keys typed in other applications must not fill the log.
  std::set<std::string> reported;
};

/// The receiving end and the listener thread, which is stopped and joined when this goes.
struct HotkeysManager {
  common_kox::Receiver<HotkeyInput> receiver;
  std::shared_ptr<std::atomic<bool>> overflowed;
  std::jthread listener;
};

class HotkeyPlugin : public engine::app::Plugin {
 public:
  void build(engine::app::App& app) override;
};

/// Startup: makes the channel, inserts HotkeysManager and starts the listener thread.
void init_hotkeys(engine::ecs::World& world);

/// The listener thread's body: listens to the desktop's keyboard and mouse until stopped;
/// prints "Error in listening " and the error when listening cannot start.
void hotkey_listener(std::stop_token stop, HotkeySender sender);

/// One heard event into the channel: keys by their engine key code, buttons as shortcut
/// buttons; motion and the wheel are not sent.
void forward_hotkey_input(const input_simulation::ListenEvent& event, HotkeySender& sender);

/// Update: turns the waiting events into HotKeyEvent messages.
void listen_for_hotkeys(engine::ecs::World& world);

/// Update: carries out each new HotKeyEvent.
void hot_key_system(engine::ecs::World& world);

/// The OS cursor goes to the middle of the primary window, which asks for the keyboard focus (a
/// window manager may still refuse it). The centre in logical pixels; none, and nothing done,
/// without exactly one primary window.
std::optional<glm::vec2> move_cursor_to_primary_window(engine::ecs::World& world);

}  // namespace xr_stage::stage_plugins::hotkey
