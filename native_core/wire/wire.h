#pragma once
// The bridge encoding with every bridged enum's numbering: include this, not codec.h alone.

#include "native_core/wire/codec.h"   // IWYU pragma: export
#include "native_core/wire/handle.h"  // IWYU pragma: export
#include "native_core/wire/tables.h"  // IWYU pragma: export
