#pragma once
// A scripted hot-key facility: a test reads what is registered, presses combinations (handled on
// the calling thread) and makes registering or unregistering fail.

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/global_hotkeys.h"

namespace platform {

class FakeGlobalHotkeys final : public GlobalHotkeys {
 public:
  /// One registration in force.
  struct Registration {
    std::string identifier;
    HotkeyCombination combination;
  };

  // Script.
  /// Registering this combination fails as if another program held it.
  void refuse(const HotkeyCombination& combination);
  void fail_unregister(std::optional<std::string> text);
  /// Runs the handler of the registered combination; false when none is registered.
  bool press(const HotkeyCombination& combination);

  std::vector<Registration> registrations() const;
  int register_calls() const;
  int unregister_calls() const;

  Result<void> register_hotkey(const std::string& identifier, const HotkeyCombination& combination,
                               KeyDownHandler on_key_down) override;
  Result<void> unregister_all() override;

 private:
  struct Entry {
    Registration registration;
    KeyDownHandler handler;
  };
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
  std::vector<HotkeyCombination> refused_;
  std::optional<std::string> unregister_failure_;
  int register_calls_ = 0;
  int unregister_calls_ = 0;
};

}  // namespace platform
