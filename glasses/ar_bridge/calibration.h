#pragma once
// The IMU calibration of one pair of glasses and its file "calibration_data_<key>.json" in the
// storage folder: the record, the key made from a device identifier, the opening with its
// fall-backs, and the take-over of a calibration stored under the older per-model name.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "shared/common_kox/json/schema.h"
#include "shared/persistent_store/persistent.h"

namespace ar_bridge {

/// Means of the raw readings while the glasses lay still. Only `gyro_bias` corrects samples.
struct CalibrationData {
  glm::vec3 gyro_bias{0.0f};   // rad/s
  glm::vec3 accel_bias{0.0f};  // the accelerometer's own units
  glm::vec3 mag_bias{0.0f};
  /// Component-wise mean of the orientations the device itself reported; not normalised.
  glm::quat quat_bias{1.0f, 0.0f, 0.0f, 0.0f};

  static auto json_schema() {
    namespace json = common_kox::json;
    using S = CalibrationData;
    return json::record("CalibrationData", json::field("gyro_bias", &S::gyro_bias),
                        json::field("accel_bias", &S::accel_bias),
                        json::field("mag_bias", &S::mag_bias),
                        json::field("quat_bias", &S::quat_bias));
  }
  bool operator==(const CalibrationData&) const = default;

  /// True when a gyroscope or accelerometer bias is not zero or `quat_bias` is not the
  /// identity, and every value is finite. `mag_bias` is not looked at.
  bool is_calibrated() const;
};

/// Drops control characters (U+0000-U+001F, U+007F-U+009F) and writes each of
/// space " * / : < > ? \ | as "_"; everything else is kept.
std::string sanitize_device_key(std::string_view identifier);
/// The sanitised identifier in lower case: the file-name part of a calibration.
std::string calibration_key(std::string_view identifier);

/// A device's calibration file, or none when it could not be opened ("unloaded"): then nothing
/// is corrected and nothing is written.
class Calibration {
 public:
  Calibration() = default;
  explicit Calibration(persistent_store::Persistent<CalibrationData> store)
      : store_(std::move(store)) {}

  bool loaded() const { return store_ && store_->is_loaded(); }
  /// The held value; only while loaded.
  const CalibrationData& get() const { return store_->get(); }
  bool is_calibrated() const { return loaded() && get().is_calibrated(); }
  /// Changes the value and writes the file; only while loaded.
  template <class F>
  persistent_store::Result update(F&& change) {
    return store_->update(std::forward<F>(change));
  }

 private:
  std::optional<persistent_store::Persistent<CalibrationData>> store_;
};

/// Opens `folder`/`resource_name`.json. A missing file gets the default; an undecodable one is
/// kept beside it as ".bad" and replaced by the default; a file that cannot be read is left as
/// it is and the result is unloaded, as it is when the folder or the default cannot be written.
Calibration load_calibration_file(const std::filesystem::path& folder,
                                  const std::string& resource_name);

/// The calibration of an opened device: "calibration_data_" + the key of `device_key`, taking
/// over a calibrated file of `legacy_key` when the device's own is default.
Calibration open_device_calibration(std::string_view device_key,
                                    std::optional<std::string_view> legacy_key,
                                    const std::filesystem::path& folder);

/// The debug form of a store error: its variant name with the error in parentheses.
std::string store_error_debug(const persistent_store::StoreError& error);

}  // namespace ar_bridge
