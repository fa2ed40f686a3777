#pragma once
// The rules of the two sheets that edit one bindings list: keys are added by pressing them (at
// most three, no repeats within the list), mouse buttons are toggled (at most two, kept in the
// order chosen).

#include <QString>

#include <optional>
#include <vector>

namespace app::features::webxr_browser {

inline constexpr std::size_t kMaxKeysPerAction = 3;
inline constexpr std::size_t kMaxButtonsPerAction = 2;

class KeyListEditor {
 public:
  explicit KeyListEditor(std::vector<QString> keys) : keys_(std::move(keys)) {}

  /// A key-down in the capture area, mapped to its code (none: not in the key table). Every
  /// key-down is taken; Escape changes nothing.
  void keyDown(const std::optional<QString>& code, bool escape = false);
  /// Removing a chip leaves the error shown.
  void removeAt(std::size_t index);
  bool canAdd() const { return keys_.size() < kMaxKeysPerAction; }

  const std::vector<QString>& keys() const { return keys_; }
  const QString& error() const { return error_; }

 private:
  std::vector<QString> keys_;
  QString error_;
};

class MouseButtonListEditor {
 public:
  explicit MouseButtonListEditor(std::vector<int> buttons) : buttons_(std::move(buttons)) {}

  void toggle(int button);
  bool selected(int button) const;
  const std::vector<int>& buttons() const { return buttons_; }

 private:
  std::vector<int> buttons_;
};

}  // namespace app::features::webxr_browser
