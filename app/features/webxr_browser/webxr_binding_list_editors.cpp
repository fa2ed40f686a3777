#include "app/features/webxr_browser/webxr_binding_list_editors.h"

#include <algorithm>

#include "app/services/localized_text.h"

namespace app::features::webxr_browser {

using services::localized;

void KeyListEditor::keyDown(const std::optional<QString>& code, bool escape) {
  if (escape) return;
  if (!code) {
    error_ = localized("webxrBindingUnsupportedKey", "Unsupported key");
  } else if (std::find(keys_.begin(), keys_.end(), *code) != keys_.end()) {
    error_ = localized("webxrBindingAlreadyAssigned", "Already assigned");
  } else if (!canAdd()) {
    error_ =
        localized("webxrBindingMaxKeys", "Max {count} keys", {QString::number(kMaxKeysPerAction)});
  } else {
    keys_.push_back(*code);
    error_.clear();
  }
}

void KeyListEditor::removeAt(std::size_t index) {
  if (index < keys_.size()) keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(index));
}

void MouseButtonListEditor::toggle(int button) {
  const auto it = std::find(buttons_.begin(), buttons_.end(), button);
  if (it != buttons_.end()) {
    buttons_.erase(it);
  } else if (buttons_.size() < kMaxButtonsPerAction) {
    buttons_.push_back(button);
  }
}

bool MouseButtonListEditor::selected(int button) const {
  return std::find(buttons_.begin(), buttons_.end(), button) != buttons_.end();
}

}  // namespace app::features::webxr_browser
