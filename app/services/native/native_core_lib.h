#pragma once
// The bridge's entry: finds and loads libnative_core, checks that both sides were built from the
// same API, registers the app with it and runs its initialiser. Nothing else of native_core may
// be called before `init` has completed.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/services/native/native_core_api_impl.h"

namespace app::services::native {

/// Environment variable naming the library by its full path (development and tests).
inline constexpr const char* kLibraryPathVariable = "ORVELXR_NATIVE_CORE";
inline constexpr const char* kLibraryFileName = "libnative_core.so";

/// Where the library is looked for: the override (which must be an absolute path), else
/// `<program folder>/../lib`, else the program folder itself. Never the working directory and
/// never a search by bare name, so a library planted there cannot run in the app.
NativeResult<std::filesystem::path> locate_native_core(
    const std::optional<std::string>& override_path, const std::filesystem::path& program_folder);

class NativeCoreLib {
 public:
  /// `expected_hash` is the version tag this app was built with.
  explicit NativeCoreLib(std::int32_t expected_hash = ORVELXR_BRIDGE_CONTENT_HASH);
  ~NativeCoreLib();

  /// The process's bridge.
  static NativeCoreLib& instance();

  /// Loads, checks, binds and initialises. A second call fails; a failure before the bridge is
  /// bound leaves it uninitialised.
  NativeTask<void> init();
  /// Where `init` looks: the override variable, else beside the program.
  static NativeResult<std::filesystem::path> locate();
  /// `init` with the library at `path` (tests, and callers that located it already).
  NativeTask<void> init_at(std::filesystem::path path);

  bool initialised() const { return api_->bound(); }
  /// The API; before `init` every call fails with the not-initialised error.
  NativeCoreApi& api() { return *api_; }

  /// Tells the library that the app is going away; later replies are dropped.
  void shut_down();

 private:
  std::int32_t expected_hash_;
  bool initialising_ = false;
  std::shared_ptr<native_core::client::BridgeClient> client_;
  std::unique_ptr<NativeCoreApiImpl> api_;
};

}  // namespace app::services::native
