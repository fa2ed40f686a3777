#include "app/features/webxr_browser/webxr_session_settings.h"

#include <algorithm>
#include <cmath>

namespace app::features::webxr_browser {
namespace {

using Json = nlohmann::ordered_json;

double numberOr(const Json& json, const char* key, double fallback) {
  const auto it = json.find(key);
  return it != json.end() && it->is_number() ? it->get<double>() : fallback;
}

bool boolOr(const Json& json, const char* key) {
  const auto it = json.find(key);
  return it != json.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

double WebxrSessionSettings::clampedFov() const { return std::clamp(fov, 30.0, 120.0); }

double WebxrSessionSettings::clampedPassthroughFov() const {
  return std::clamp(passthroughFov, 45.0, 170.0);
}

WebxrSessionSettings WebxrSessionSettings::copyWith(std::optional<double> newFov,
                                                    std::optional<bool> newStereo,
                                                    std::optional<bool> newPassthrough,
                                                    std::optional<double> newPassthroughFov) const {
  WebxrSessionSettings out = *this;
  if (newFov) out.fov = *newFov;
  if (newStereo) out.stereoEnabled = *newStereo;
  if (newPassthrough) out.passthroughEnabled = *newPassthrough;
  if (newPassthroughFov) out.passthroughFov = *newPassthroughFov;
  return out;
}

WebxrSessionSettings WebxrSessionSettings::fromJson(const Json& json) {
  WebxrSessionSettings out;
  if (!json.is_object()) return out;
  out.fov = numberOr(json, "fov", 90.0);
  out.stereoEnabled = boolOr(json, "stereoEnabled");
  out.passthroughEnabled = boolOr(json, "passthroughEnabled");
  out.passthroughFov = numberOr(json, "passthroughFov", 90.0);
  return out;
}

tl::expected<WebxrSessionSettings, RecordError> WebxrSessionSettings::fromJsonString(
    const QString& text) {
  auto json = jsonObjectFromText(text);
  if (!json) return tl::unexpected(json.error());
  return fromJson(*json);
}

Json WebxrSessionSettings::toJson() const {
  return Json{{"fov", fov},
              {"stereoEnabled", stereoEnabled},
              {"passthroughEnabled", passthroughEnabled},
              {"passthroughFov", passthroughFov}};
}

QString WebxrSessionSettings::toJsonString() const { return compactJsonText(toJson()); }

QString compactJsonText(const Json& json) {
  // nlohmann writes a whole real as "90.0" already; non-finite reals would become null, which
  // readers then take as the default.
  return QString::fromStdString(json.dump(-1, ' ', false, Json::error_handler_t::replace));
}

tl::expected<Json, RecordError> jsonObjectFromText(const QString& text) {
  Json json = Json::parse(text.toStdString(), nullptr, false);
  if (json.is_discarded())
    return tl::unexpected(RecordError{RecordError::Kind::NotJson, QStringLiteral("not JSON")});
  if (!json.is_object())
    return tl::unexpected(
        RecordError{RecordError::Kind::NotAnObject, QStringLiteral("not a JSON object")});
  return json;
}

}  // namespace app::features::webxr_browser
