#include "glasses/ar_bridge/calibration.h"

#include <locale.h>
#include <wctype.h>

#include <cmath>
#include <cstdint>

#include "glasses/ar_bridge/log.h"
#include "shared/common_kox/json/debug_text.h"
#include "shared/common_kox/json/utf8.h"
#include "shared/common_kox/logging/logging.h"
#include "shared/persistent_store/persistent_builder.h"
#include "shared/persistent_store/persistent_store.h"

namespace ar_bridge {

namespace fs = std::filesystem;
using persistent_store::StoreError;

namespace {

using common_kox::json::append_utf8;

constexpr std::string_view kResourcePrefix = "calibration_data_";

bool finite(const glm::vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// One code point of UTF-8 text; an invalid byte counts as U+FFFD and is consumed alone.
char32_t next_code_point(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  std::size_t length = lead < 0x80           ? 1
                       : (lead >> 5) == 0x6  ? 2
                       : (lead >> 4) == 0xE  ? 3
                       : (lead >> 3) == 0x1E ? 4
                                             : 0;
  if (length == 0 || i + length > text.size()) {
    ++i;
    return 0xFFFD;
  }
  char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  i += length;
  return cp;
}

// Unicode lower case from the C library's UTF-8 character tables, whatever the process locale.
char32_t to_lower(char32_t cp) {
  if (cp < 0x80) return (cp >= 'A' && cp <= 'Z') ? cp + 32 : cp;
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  if (utf8 == static_cast<locale_t>(0)) return cp;
  return static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp), utf8));
}

persistent_store::PersistentBuilder<CalibrationData> builder(const std::string& name,
                                                             const fs::path& path, bool loaded) {
  persistent_store::PersistentBuilder<CalibrationData> b;
  b.name(name)
      .format(persistent_store::StorageFormat::JsonPretty)
      .path(path)
      .default_value(CalibrationData{})
      .loaded(loaded)
      .revertible(true)
      .revert_to_default_on_deserialization_errors(false);
  return b;
}

}  // namespace

bool CalibrationData::is_calibrated() const {
  const bool all_finite = finite(gyro_bias) && finite(accel_bias) && std::isfinite(quat_bias.x) &&
                          std::isfinite(quat_bias.y) && std::isfinite(quat_bias.z) &&
                          std::isfinite(quat_bias.w);
  if (!all_finite) return false;
  return gyro_bias != glm::vec3(0.0f) || accel_bias != glm::vec3(0.0f) || quat_bias.x != 0.0f ||
         quat_bias.y != 0.0f || quat_bias.z != 0.0f || quat_bias.w != 1.0f;
}

std::string sanitize_device_key(std::string_view identifier) {
  std::string out;
  out.reserve(identifier.size());
  for (std::size_t i = 0; i < identifier.size();) {
    const char32_t cp = next_code_point(identifier, i);
    if (cp <= 31 || (cp >= 127 && cp <= 159)) continue;
    switch (cp) {
      case ' ':
      case '"':
      case '*':
      case '/':
      case ':':
      case '<':
      case '>':
      case '?':
      case '\\':
      case '|':
        out.push_back('_');
        break;
      default:
        append_utf8(out, cp);
    }
  }
  return out;
}

std::string calibration_key(std::string_view identifier) {
  const std::string sanitized = sanitize_device_key(identifier);
  std::string out;
  out.reserve(sanitized.size());
  for (std::size_t i = 0; i < sanitized.size();)
    append_utf8(out, to_lower(next_code_point(sanitized, i)));
  return out;
}

std::string store_error_debug(const StoreError& error) {
  std::string_view kind = "Filesystem";
  switch (error.kind) {
    case StoreError::Kind::Filesystem:
      kind = "Filesystem";
      break;
    case StoreError::Kind::Unreadable:
      kind = "Unreadable";
      break;
    case StoreError::Kind::Encoding:
      kind = "Encoding";
      break;
    case StoreError::Kind::JsonDeserialization:
      kind = "JsonDeserialization";
      break;
    case StoreError::Kind::JsonSerialization:
      kind = "JsonSerialization";
      break;
  }
  return fmt::format("{}({})", kind, common_kox::json::debug_text(error.text));
}

Calibration load_calibration_file(const fs::path& folder, const std::string& resource_name) {
  const fs::path path = folder / (resource_name + ".json");
  const std::string path_text = path.string();
  auto first = builder(resource_name, path, true).build();
  if (first) return Calibration(std::move(*first));
  if (first.error().sets_file_aside()) {
    // Set aside rather than deleted: a calibration that a newer version wrote, or a file a user
    // edited, is not lost.
    calibration_log()->error(
        "failed to load persistent data from {}: {}; clearing it and starting from defaults",
        path_text, first.error().text);
    persistent_store::init_detail::keep_unreadable_file(path);
    auto second = builder(resource_name, path, true).build();
    if (second) return Calibration(std::move(*second));
    calibration_log()->error("failed to initialize persistent data from {} after clearing: {}",
                             path_text, second.error().text);
  } else {
    // A file that cannot be read now (permissions, a passing lock) is left alone.
    calibration_log()->error(
        "failed to load persistent data from {}: {}; running without calibration", path_text,
        first.error().text);
  }
  auto unloaded = builder(resource_name, path, false).build();
  if (unloaded) return Calibration(std::move(*unloaded));
  return Calibration();
}

Calibration open_device_calibration(std::string_view device_key,
                                    std::optional<std::string_view> legacy_key,
                                    const fs::path& folder) {
  const std::string key = calibration_key(device_key);
  Calibration calibration = load_calibration_file(folder, std::string(kResourcePrefix) + key);
  if (!calibration.loaded() || calibration.is_calibrated() || !legacy_key) return calibration;
  const std::string legacy = calibration_key(*legacy_key);
  if (legacy == key) return calibration;
  const Calibration old = load_calibration_file(folder, std::string(kResourcePrefix) + legacy);
  if (!old.is_calibrated()) return calibration;
  const CalibrationData copied = old.get();
  auto written = calibration.update([&](CalibrationData& data) { data = copied; });
  if (written) {
    calibration_log()->info("Migrated calibration from {}{} to {}{}", kResourcePrefix, legacy,
                            kResourcePrefix, key);
  } else {
    calibration_log()->error("Failed to migrate calibration {} -> {}: {}", legacy, key,
                             store_error_debug(written.error()));
  }
  return calibration;
}

}  // namespace ar_bridge
