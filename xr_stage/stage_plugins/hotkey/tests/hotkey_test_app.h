#pragma once
// A headless app with the hotkey plugin and the default global hotkeys in a private folder; the
// desktop's events reach it through the given listener facility. It collects every HotKeyEvent
// and every console line of the frames it runs.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/ecs/messages.h"
#include "shared/ipc_messages/client_message.h"
#include "shared/persistent_store/persistent_store.h"
#include "shared/test_support/captured_stdout.h"
#include "xr_stage/data/global_hotkeys.h"
#include "xr_stage/data/hotkey_event.h"
#include "xr_stage/stage_plugins/hotkey/hotkey.h"
#include "xr_stage/testing/stage_test_app.h"

namespace xr_stage::testing {

class HotkeyTestApp : public StageTestApp {
 public:
  HotkeyTestApp() {
    world().insert_resource(persistent_store::init_persistent(
        folder.path().string(), data::kGlobalHotKeysResourceName, data::GlobalHotKeys{}));
    world().add_message<data::HotKeyEvent>();
    world().add_message<data::ForceRecenterEvent>();
    world().add_message<ipc_messages::ClientMessage>();
  }
  /// Adds the plugin and runs the first frame, which starts the listener.
  void start() {
    app.add_plugins(stage_plugins::hotkey::HotkeyPlugin{});
    frame();
  }

  data::GlobalHotKeys& bindings() {
    return world().resource_mut<persistent_store::Persistent<data::GlobalHotKeys>>().get_mut();
  }

  /// One frame; what it printed is added to `printed`.
  void frame() {
    test_support::capture_stdout();
    app.update();
    printed += test_support::captured_stdout();
    if (const auto* m = world().messages<data::HotKeyEvent>()) {
      for (const auto& e : m->read(cursor_)) fired.push_back(e.action);
    }
  }

  std::vector<common_kox::data::HotKeyAction> fired;
  std::string printed;

 private:
  engine::ecs::MessageCursor<data::HotKeyEvent> cursor_;
};

}  // namespace xr_stage::testing
