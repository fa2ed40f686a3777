#include "platform/fake/fake_global_hotkeys.h"

#include <algorithm>

namespace platform {

void FakeGlobalHotkeys::refuse(const HotkeyCombination& combination) {
  std::lock_guard lock(mutex_);
  refused_.push_back(combination);
}

void FakeGlobalHotkeys::fail_unregister(std::optional<std::string> text) {
  std::lock_guard lock(mutex_);
  unregister_failure_ = std::move(text);
}

bool FakeGlobalHotkeys::press(const HotkeyCombination& combination) {
  KeyDownHandler handler;
  {
    std::lock_guard lock(mutex_);
    const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
      return e.registration.combination == combination;
    });
    if (it == entries_.end()) return false;
    handler = it->handler;
  }
  if (handler) handler();
  return true;
}

std::vector<FakeGlobalHotkeys::Registration> FakeGlobalHotkeys::registrations() const {
  std::lock_guard lock(mutex_);
  std::vector<Registration> out;
  for (const auto& e : entries_) out.push_back(e.registration);
  return out;
}

int FakeGlobalHotkeys::register_calls() const {
  std::lock_guard lock(mutex_);
  return register_calls_;
}

int FakeGlobalHotkeys::unregister_calls() const {
  std::lock_guard lock(mutex_);
  return unregister_calls_;
}

Result<void> FakeGlobalHotkeys::register_hotkey(const std::string& identifier,
                                                const HotkeyCombination& combination,
                                                KeyDownHandler on_key_down) {
  std::lock_guard lock(mutex_);
  ++register_calls_;
  const auto taken = [&](const HotkeyCombination& c) { return c == combination; };
  if (std::any_of(refused_.begin(), refused_.end(), taken) ||
      std::any_of(entries_.begin(), entries_.end(),
                  [&](const Entry& e) { return taken(e.registration.combination); })) {
    return fail(ErrorKind::Busy, "the key combination is held by another program");
  }
  entries_.push_back({{identifier, combination}, std::move(on_key_down)});
  return {};
}

Result<void> FakeGlobalHotkeys::unregister_all() {
  std::lock_guard lock(mutex_);
  ++unregister_calls_;
  if (unregister_failure_) return fail(ErrorKind::Failed, *unregister_failure_);
  entries_.clear();
  return {};
}

}  // namespace platform
