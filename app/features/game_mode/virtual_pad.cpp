#include "app/features/game_mode/virtual_pad.h"

namespace app::features::game_mode {
namespace {

using services::native::NativeResult;

template <class T>
GameModeResult<T> as_text(NativeResult<T> result) {
  if (!result)
    return fail(GameModeError::Kind::Device, QString::fromStdString(result.error().text));
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return *result;
  }
}

class BridgedPad : public VirtualPad {
 public:
  BridgedPad(services::native::NativeCoreApi& api, services::native::VigemServiceHandle service)
      : api_(api), service_(std::move(service)) {}

  QCoro::Task<GameModeResult<void>> connectXbox360() override {
    auto reply = co_await api_.vigem_service_connect_xbox360(service_);
    co_return as_text(std::move(reply));
  }
  QCoro::Task<GameModeResult<void>> updateGamepad(PadState state) override {
    auto reply = co_await api_.vigem_service_update_gamepad(service_, state);
    co_return as_text(std::move(reply));
  }
  QCoro::Task<GameModeResult<bool>> isConnected() override {
    auto reply = co_await api_.vigem_service_is_connected(service_);
    co_return as_text(std::move(reply));
  }
  QCoro::Task<GameModeResult<void>> disconnect() override {
    auto reply = co_await api_.vigem_service_disconnect(service_);
    co_return as_text(std::move(reply));
  }

 private:
  services::native::NativeCoreApi& api_;
  services::native::VigemServiceHandle service_;
};

}  // namespace

std::shared_ptr<VirtualPad> bridgedVirtualPad(services::native::NativeCoreApi& api,
                                              services::native::VigemServiceHandle service) {
  return std::make_shared<BridgedPad>(api, std::move(service));
}

}  // namespace app::features::game_mode
