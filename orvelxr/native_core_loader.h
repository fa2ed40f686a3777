#pragma once
// native_core for the start-up: the process's bridge, loaded only from its place beside the
// program (or the absolute path in $ORVELXR_NATIVE_CORE), checked against the bridge this app
// was built with, and initialised.

#include "app/services/native/native_core_lib.h"
#include "orvelxr/startup.h"

namespace app::core::startup {

class BridgedNativeCoreLib final : public NativeCoreLib {
 public:
  explicit BridgedNativeCoreLib(
      services::native::NativeCoreLib& bridge = services::native::NativeCoreLib::instance());

  QCoro::Task<core::Result<void>> init() override;
  services::native::NativeCoreApi& api() override { return bridge_.api(); }

 private:
  services::native::NativeCoreLib& bridge_;
};

}  // namespace app::core::startup
