#pragma once
// What the retain and release exports do for one opaque type. A handle without an entry changes
// nothing and is logged: the UI's objects retain and release in pairs, so this means the two
// sides disagree, but it must not end the process or touch another entry.

#include <cstdint>

#include "native_core/bridge/handles.h"
#include "native_core/bridge_generated/log.h"
#include "shared/common_kox/logging/logging.h"

namespace native_core::bridge_generated {

template <class T>
void retain_handle(std::uintptr_t id) {
  if (!bridge::HandleTable<T>::global().retain(id)) {
    log()->error("handle_retain_{}: no live {} has the handle {}", bridge::opaque_type_name<T>,
                 bridge::opaque_type_name<T>, id);
  }
}

template <class T>
void release_handle(std::uintptr_t id) {
  if (!bridge::HandleTable<T>::global().release(id)) {
    log()->error("handle_release_{}: no live {} has the handle {}", bridge::opaque_type_name<T>,
                 bridge::opaque_type_name<T>, id);
  }
}

}  // namespace native_core::bridge_generated
