#pragma once
// Which backends the platform layer uses in this process.

namespace platform {

/// True when ORVELXR_PLATFORM=fake: every facility uses its deterministic fake backend.
bool use_fake_backends();

}  // namespace platform
