#pragma once
// The virtual Xbox 360 pad as the gamepad screen uses it: the app's one VigemService of
// native_core behind four bridged calls, each failure as its display text.

#include <QString>

#include <memory>

#include <QCoro/QCoroTask>
#include <tl/expected.hpp>

#include "app/services/native/native_core_api.h"

namespace app::features::game_mode {

using PadState = services::native::VigemXboxGamepadState;

class VirtualPad {
 public:
  virtual ~VirtualPad() = default;
  virtual QCoro::Task<tl::expected<void, QString>> connectXbox360() = 0;
  virtual QCoro::Task<tl::expected<void, QString>> updateGamepad(PadState state) = 0;
  virtual QCoro::Task<tl::expected<bool, QString>> isConnected() = 0;
  virtual QCoro::Task<tl::expected<void, QString>> disconnect() = 0;
};

/// The pad of `service`, reached through `api`; both outlive the result.
std::shared_ptr<VirtualPad> bridgedVirtualPad(services::native::NativeCoreApi& api,
                                              services::native::VigemServiceHandle service);

}  // namespace app::features::game_mode
