#pragma once
// The virtual Xbox 360 pad as the gamepad screen uses it: the app's one VigemService of
// native_core behind four bridged calls, each failure a device error with the call's text.

#include <QString>

#include <memory>

#include <QCoro/QCoroTask>

#include "app/features/game_mode/game_mode_error.h"
#include "app/services/native/native_core_api.h"

namespace app::features::game_mode {

using PadState = services::native::VigemXboxGamepadState;

class VirtualPad {
 public:
  virtual ~VirtualPad() = default;
  virtual QCoro::Task<GameModeResult<void>> connectXbox360() = 0;
  virtual QCoro::Task<GameModeResult<void>> updateGamepad(PadState state) = 0;
  virtual QCoro::Task<GameModeResult<bool>> isConnected() = 0;
  virtual QCoro::Task<GameModeResult<void>> disconnect() = 0;
};

/// The pad of `service`, reached through `api`; both outlive the result.
std::shared_ptr<VirtualPad> bridgedVirtualPad(services::native::NativeCoreApi& api,
                                              services::native::VigemServiceHandle service);

}  // namespace app::features::game_mode
