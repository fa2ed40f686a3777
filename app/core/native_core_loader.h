#pragma once
// native_core loaded from its place beside the program, checked against the bridge this app was
// built with, and initialised.

#include <functional>
#include <memory>
#include <string>

#include "app/core/startup.h"
#include "native_core/client/bridge_client.h"

namespace app::core::startup {

class BridgedNativeCoreLib final : public NativeCoreLib {
 public:
  using ApiFactory = std::function<std::unique_ptr<services::native::NativeCoreApi>(
      native_core::client::BridgeClient&)>;

  BridgedNativeCoreLib(std::string path, ApiFactory make_api);
  ~BridgedNativeCoreLib() override;

  /// $ORVELXR_NATIVE_CORE when set, else "../lib/libnative_core.so" from the program's folder.
  static std::string default_path();

  QCoro::Task<tl::expected<void, QString>> init() override;
  services::native::NativeCoreApi& api() override { return *api_; }

 private:
  std::string path_;
  ApiFactory make_api_;
  std::unique_ptr<native_core::client::BridgeClient> client_;
  std::unique_ptr<services::native::NativeCoreApi> api_;
};

}  // namespace app::core::startup
