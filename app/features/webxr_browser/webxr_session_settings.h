#pragma once
// The immersive-session settings the browser pushes into the page: field of view, stereo,
// passthrough and the passthrough camera's field of view. Stored as given; the page and the
// sliders see the clamped angles.

#include <QString>

#include <optional>

#include <nlohmann/json.hpp>
#include <tl/expected.hpp>

namespace app::features::webxr_browser {

/// Why a stored text could not be read back as a record.
struct RecordError {
  enum class Kind { NotJson, NotAnObject, BadField };
  Kind kind = Kind::NotJson;
  QString text;
};

struct WebxrSessionSettings {
  double fov = 90.0;
  bool stereoEnabled = false;
  bool passthroughEnabled = false;
  double passthroughFov = 90.0;

  double clampedFov() const;
  double clampedPassthroughFov() const;

  WebxrSessionSettings copyWith(std::optional<double> fov = {},
                                std::optional<bool> stereoEnabled = {},
                                std::optional<bool> passthroughEnabled = {},
                                std::optional<double> passthroughFov = {}) const;

  /// Wrongly typed or missing fields take their defaults.
  static WebxrSessionSettings fromJson(const nlohmann::ordered_json& json);
  static tl::expected<WebxrSessionSettings, RecordError> fromJsonString(const QString& text);
  nlohmann::ordered_json toJson() const;
  /// Compact; the angles always keep a fractional part ("90.0").
  QString toJsonString() const;

  bool operator==(const WebxrSessionSettings&) const = default;
};

/// Compact JSON text in which every real keeps a fractional part (90 is "90.0").
QString compactJsonText(const nlohmann::ordered_json& json);

/// Decodes `text` and requires a JSON object.
tl::expected<nlohmann::ordered_json, RecordError> jsonObjectFromText(const QString& text);

}  // namespace app::features::webxr_browser
