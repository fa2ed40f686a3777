#pragma once
// The glasses maker's SDK library, opened at run time with its functions looked up by name. A
// name the library lacks leaves its entry empty; the driver never calls through an empty entry.
// Also: where the library and the helper program may be loaded from.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <tl/expected.hpp>

#include "glasses/glasses_drivers/driver_error.h"

namespace glasses_drivers::viture {

// The SDK's functions in lookup order.
#define ORVELXR_VITURE_SDK_FUNCTIONS(X)                  \
  X(xr_camera_provider_get_camera_vid)                   \
  X(xr_camera_provider_get_camera_pid)                   \
  X(xr_camera_provider_is_valid_camera)                  \
  X(xr_camera_provider_create)                           \
  X(xr_camera_provider_start)                            \
  X(xr_camera_provider_stop)                             \
  X(xr_camera_provider_destroy)                          \
  X(xr_camera_provider_is_streaming)                     \
  X(xr_device_provider_create)                           \
  X(xr_device_provider_initialize)                       \
  X(xr_device_provider_start)                            \
  X(xr_device_provider_stop)                             \
  X(xr_device_provider_shutdown)                         \
  X(xr_device_provider_destroy)                          \
  X(xr_device_provider_get_thread_id)                    \
  X(xr_device_provider_register_state_callback)          \
  X(xr_device_provider_get_device_type)                  \
  X(xr_device_provider_is_product_id_valid)              \
  X(xr_device_provider_is_product_support_native_dof)    \
  X(xr_device_provider_is_product_support_imu_frequency) \
  X(xr_device_provider_get_market_name)                  \
  X(xr_device_provider_set_log_level)                    \
  X(xr_device_provider_get_log_level)                    \
  X(xr_device_provider_set_log_hook)                     \
  X(xr_device_provider_register_imu_raw_callback)        \
  X(xr_device_provider_register_imu_pose_callback)       \
  X(xr_device_provider_open_imu)                         \
  X(xr_device_provider_close_imu)                        \
  X(xr_device_provider_register_callbacks_carina)        \
  X(xr_device_provider_set_dof_type_carina)              \
  X(xr_device_provider_reset_pose_carina)                \
  X(xr_device_provider_reset_origin_carina)              \
  X(xr_device_provider_get_gl_pose_carina)               \
  X(xr_device_provider_set_auto_exposure_carina)         \
  X(xr_device_provider_set_manual_exposure_carina)       \
  X(xr_device_provider_get_film_mode)                    \
  X(xr_device_provider_set_film_mode)                    \
  X(xr_device_provider_get_duty_cycle)                   \
  X(xr_device_provider_set_duty_cycle)                   \
  X(xr_device_provider_get_wear_status)                  \
  X(xr_device_provider_get_display_mode)                 \
  X(xr_device_provider_set_display_mode)                 \
  X(xr_device_provider_set_default_display_mode)         \
  X(xr_device_provider_set_display_mode_button_enabled)  \
  X(xr_device_provider_switch_dimension)                 \
  X(xr_device_provider_get_brightness_level)             \
  X(xr_device_provider_set_brightness_level)             \
  X(xr_device_provider_get_volume_level)                 \
  X(xr_device_provider_set_volume_level)                 \
  X(xr_device_provider_get_value_max)                    \
  X(xr_device_provider_get_glasses_version)              \
  X(xr_device_provider_get_sn_hash)                      \
  X(xr_device_provider_native_get_mode)                  \
  X(xr_device_provider_native_set_mode)                  \
  X(xr_device_provider_native_get_dof)                   \
  X(xr_device_provider_native_set_dof)                   \
  X(xr_device_provider_native_recenter_dof)              \
  X(xr_device_provider_native_get_display_mode)          \
  X(xr_device_provider_native_set_display_mode)          \
  X(xr_device_provider_native_get_side_mode)             \
  X(xr_device_provider_native_set_side_mode)             \
  X(xr_device_provider_native_switch_dimension)          \
  X(xr_device_provider_native_get_display_distance)      \
  X(xr_device_provider_native_set_display_distance)      \
  X(xr_device_provider_native_get_display_size)          \
  X(xr_device_provider_native_set_display_size)          \
  X(xr_stat_reporter_init)                               \
  X(xr_stat_reporter_glasses_bind)                       \
  X(GetVersionString)

enum class SdkFn : std::size_t {
#define ORVELXR_VITURE_ENUM(name) name,
  ORVELXR_VITURE_SDK_FUNCTIONS(ORVELXR_VITURE_ENUM)
#undef ORVELXR_VITURE_ENUM
      Count
};

inline constexpr std::size_t kSdkFunctionCount = static_cast<std::size_t>(SdkFn::Count);
static_assert(kSdkFunctionCount == 69);

/// What a call through an entry the library lacks gives.
inline constexpr std::string_view kMissingFunction = "Expected function, got error.";

// The callback shapes the driver registers; all are called on the SDK's threads.
using SdkFloatsCallback = void (*)(const float* data);
using SdkCameraCallback = void (*)(const std::uint8_t* left, const std::uint8_t* right, void*,
                                   void*, double capture_time, std::int32_t width,
                                   std::int32_t height);

/// The signatures the driver calls the SDK's functions with; a status of 0 is success.
namespace sdk_sig {
using Create = void*(std::int32_t product_id);
using Handle = std::int32_t(void* provider);
using Initialize = std::int32_t(void* provider, void*, void*);
using Product = std::int32_t(std::int32_t product_id);
using Frequency = std::int32_t(std::int32_t product_id, std::uint8_t mode, std::int32_t code);
using ProductText = std::int32_t(std::int32_t product_id, char* text, std::int32_t* length);
using HandleText = std::int32_t(void* provider, char* text, std::int32_t* length);
using LogLevel = std::int32_t(std::int32_t level);
using Register = std::int32_t(void* provider, SdkFloatsCallback callback);
using OpenImu = std::int32_t(void* provider, std::uint8_t mode, std::int32_t code);
using CloseImu = std::int32_t(void* provider, std::uint8_t mode);
using RegisterCarina = std::int32_t(void* provider, void*, void*, SdkFloatsCallback imu,
                                    SdkCameraCallback camera);
using HandleI32 = std::int32_t(void* provider, std::int32_t value);
using HandleU8 = std::int32_t(void* provider, std::uint8_t value);
using HandleFloats = std::int32_t(void* provider, const float* values);
using Pose = std::int32_t(void* provider, float* pose, double time, std::int32_t* status);
using Exposure = std::int32_t(void* provider, float value, std::uint32_t step);
using GetFilm = std::int32_t(void* provider, float* level);
using SetFilm = std::int32_t(void* provider, float level);
using SnHash = std::int32_t(void* provider, std::uint8_t* hash32);
using StatInit = std::int32_t(void* provider, const char* id, const char* key, const char* name);
using StatBind = std::int32_t(void* provider, std::int32_t* http_status);
using Version = const char*();
}  // namespace sdk_sig

/// The opened library and its entries. Unloading is decided by its owner (`release`), because
/// the library must stay mapped while any of its threads may still run.
class VitureSdkLibrary {
 public:
  /// Opens the file at `path` (an absolute path the search accepted).
  static platform::Result<VitureSdkLibrary> open(const std::string& path);

  VitureSdkLibrary(VitureSdkLibrary&& other) noexcept;
  VitureSdkLibrary& operator=(VitureSdkLibrary&&) = delete;
  /// Keeps the library loaded unless `release` was called.
  ~VitureSdkLibrary();

  bool has(SdkFn fn) const { return entry(fn) != nullptr; }
  static std::string_view name(SdkFn fn);
  void* entry(SdkFn fn) const { return entries_[static_cast<std::size_t>(fn)]; }

  /// Calls `fn` with the signature `F`; `Other` "Expected function, got error." when missing.
  template <class F, class... Args>
  auto call(SdkFn fn, Args... args) const
      -> tl::expected<decltype(std::declval<F*>()(args...)), DriverError> {
    auto* f = reinterpret_cast<F*>(entry(fn));
    if (!f) return tl::unexpected(DriverError(driver_error::Other{std::string(kMissingFunction)}));
    if constexpr (std::is_void_v<decltype(f(args...))>) {
      f(args...);
      return {};
    } else {
      return f(args...);
    }
  }

  /// Unloads the library at destruction. Only once none of its threads can run any more.
  void release() { unload_ = true; }

 private:
  explicit VitureSdkLibrary(void* handle);
  void* handle_ = nullptr;
  std::array<void*, kSdkFunctionCount> entries_{};
  bool unload_ = false;
};

/// Checks that a file may be loaded or run: an absolute path to a regular file that neither it
/// nor its folder is writable by others. The canonical path, or why it is refused.
platform::Result<std::string> trusted_file(const std::string& path);

/// The running program's folder (from /proc/self/exe); none when it cannot be read.
std::optional<std::string> program_folder();

/// The SDK library: `sdk_path` when given (a file, or a folder to search), else the first
/// shared object named "libglasses*", "glasses*" or "viture_glasses*" in the program folder,
/// its "viture_sdk" or its "binaries" folder. Never the working folder. "Viture SDK library not
/// found" when nothing trusted is found.
DriverResult<std::string> find_viture_sdk_library(const std::optional<std::string>& sdk_path,
                                                  const std::optional<std::string>& folder);

}  // namespace glasses_drivers::viture
