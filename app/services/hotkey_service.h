#pragma once
// The global hot keys of the AR workspace: one optional binding per action, kept in the
// preferences store, registered with the desktop's hot-key facility; a pressed combination is
// sent to the renderer, announced to listeners and, for the app-mover actions, run here.

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "app/services/hotkey_binding.h"
#include "platform/global_hotkeys.h"
#include "shared/ipc_messages/server_message.h"

namespace app::services {

/// A binding that was not set; nothing changed. `text` is the message to show.
struct HotkeyError {
  enum class Kind {
    Taken,  // another action holds the combination
  };
  Kind kind = Kind::Taken;
  QString text;
};

/// What the service reaches of the others. Each is called at the moment it is needed, so the
/// services behind them may be registered after this one; an empty one falls back as it says,
/// else it is skipped.
struct HotkeyServiceLinks {
  /// `StorageService`: the stored bindings; the locator's when empty.
  std::function<StorageService*()> storage;
  /// Sends to the renderer without waiting; the locator's `RiRididService` when empty.
  std::function<void(const ipc_messages::ServerMessage&)> send_to_renderer;
  /// `AppMoverManager`: started, not awaited.
  std::function<void()> bring_to_focused_display;
  std::function<void()> show_app_mover_at_cursor;
  std::function<void()> move_all_apps_to_focused_display;
  /// The localised text of a key; the process's table (`S`) when empty.
  std::function<QString(const char* key)> text;
  /// The hot-key facility; the process's one when empty.
  std::shared_ptr<platform::GlobalHotkeys> facility;
};

class HotkeyService : public QObject {
  Q_OBJECT

 public:
  explicit HotkeyService(HotkeyServiceLinks links, QObject* parent = nullptr);
  ~HotkeyService() override;

  /// Loads the bindings, then registers them.
  void init();
  /// Fills the bindings from the store. An entry that cannot be read is left out (and logged)
  /// and stays stored as it is.
  void loadHotKeysFromStore();
  /// Makes the facility's registrations match the bindings; a call while one runs returns.
  void registerHotkeys();
  /// Removes every registration; a failure is logged only.
  void unregisterHotkeys();
  /// Assigns (or, with none, clears) the binding of `action` and stores it. Registers nothing:
  /// callers call `registerHotkeys` afterwards.
  tl::expected<void, HotkeyError> setHotKey(HotKeyAction action,
                                            const std::optional<KeyBinding>& binding);
  std::optional<KeyBinding> getHotkey(HotKeyAction action) const;
  /// The reaction to a pressed combination.
  void handleHotKeyAction(HotKeyAction action);

  bool registering() const { return registering_; }
  /// The bound actions in the order they were bound.
  std::vector<HotKeyAction> boundActions() const;

 Q_SIGNALS:
  /// Every action that fired, in firing order, delivered from the event loop.
  void hotKeyActionFired(common_kox::data::HotKeyAction action);

 private:
  platform::GlobalHotkeys& facility();
  StorageService* storage() const;

  HotkeyServiceLinks links_;
  // In the order the actions were first bound.
  std::vector<std::pair<HotKeyAction, KeyBinding>> bindings_;
  bool registering_ = false;
};

}  // namespace app::services
