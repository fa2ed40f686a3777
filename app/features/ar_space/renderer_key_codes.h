#pragma once
// The renderer's key-code names of the keys the keyboard pad forwards, by the key's meaning on
// the current layout (what it types, or its function), not by its position.

#include <QString>

#include <optional>

#include "app/core/qt_keys.h"

namespace app::features::ar_space {

using LogicalKey = core::QtKey;

/// "KeyA", "ArrowUp", "NumpadEnter", …; none for a key outside the forwarded set.
std::optional<QString> renderer_key_code(const LogicalKey& key);

}  // namespace app::features::ar_space
