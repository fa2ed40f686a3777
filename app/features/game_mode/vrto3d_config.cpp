#include "app/features/game_mode/vrto3d_config.h"

namespace app::features::game_mode {
namespace {

constexpr auto I = ValueKind::Integer;
constexpr auto R = ValueKind::Real;
constexpr auto B = ValueKind::Boolean;
constexpr auto T = ValueKind::Text;

bool has_kind(const OrderedJson& value, ValueKind kind) {
  switch (kind) {
    case ValueKind::Integer:
      return value.is_number_integer();
    case ValueKind::Real:
      return value.is_number_float();
    case ValueKind::Boolean:
      return value.is_boolean();
    case ValueKind::Text:
      return value.is_string();
  }
  return false;
}

const char* kind_name(ValueKind kind) {
  switch (kind) {
    case ValueKind::Integer:
      return "an integer";
    case ValueKind::Real:
      return "a real number";
    case ValueKind::Boolean:
      return "a boolean";
    case ValueKind::Text:
      return "a text";
  }
  return "";
}

OrderedJson user_setting(const char* load, const char* store, const char* type, double depth,
                         double convergence) {
  return {{"user_load_key", load},
          {"user_store_key", store},
          {"user_key_type", type},
          {"user_depth", depth},
          {"user_convergence", convergence}};
}

std::optional<QString> optional_text(const OrderedJson& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

std::optional<double> optional_number(const OrderedJson& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

template <class Opt>
OrderedJson or_null(const Opt& value) {
  if (!value) return nullptr;
  if constexpr (std::is_same_v<typename Opt::value_type, QString>) {
    return value->toStdString();
  } else {
    return *value;
  }
}

}  // namespace

const std::array<ConfigKey, 32> kConfigKeys = {{
    {"render_width", I},
    {"render_height", I},
    {"hmd_height", R},
    {"hmd_x", R},
    {"hmd_y", R},
    {"hmd_yaw", R},
    {"aspect_ratio", R},
    {"fov", R},
    {"depth", R},
    {"convergence", R},
    {"async_enable", B},
    {"disable_hotkeys", B},
    {"tab_enable", B},
    {"framepack_offset", I},
    {"reverse_enable", B},
    {"vd_fsbs_hack", B},
    {"dash_enable", B},
    {"auto_focus", B},
    {"display_latency", R},
    {"display_frequency", R},
    {"display_index", I},
    {"pitch_enable", B},
    {"yaw_enable", B},
    {"use_open_track", B},
    {"open_track_port", I},
    {"launch_script", T},
    {"pose_reset_key", T},
    {"ctrl_toggle_key", T},
    {"ctrl_toggle_type", T},
    {"pitch_radius", R},
    {"ctrl_deadzone", R},
    {"ctrl_sensitivity", R},
}};

OrderedJson defaultConfig() {
  OrderedJson config = {
      {"render_width", 1920},
      {"render_height", 1080},
      {"hmd_height", 1.0},
      {"hmd_x", 0.0},
      {"hmd_y", 0.0},
      {"hmd_yaw", 0.0},
      {"aspect_ratio", 1.77778},
      {"fov", 90.0},
      {"depth", 0.4},
      {"convergence", 4.0},
      {"async_enable", false},
      {"disable_hotkeys", false},
      {"tab_enable", false},
      {"framepack_offset", 0},
      {"reverse_enable", false},
      {"vd_fsbs_hack", false},
      {"dash_enable", false},
      {"auto_focus", true},
      {"display_latency", 0.011},
      {"display_frequency", 60.0},
      {"display_index", 0},
      {"pitch_enable", false},
      {"yaw_enable", false},
      {"use_open_track", true},
      {"open_track_port", 4242},
      {"launch_script", ""},
      {"pose_reset_key", "VK_NUMPAD7"},
      {"ctrl_toggle_key", "XINPUT_GAMEPAD_RIGHT_THUMB"},
      {"ctrl_toggle_type", "toggle"},
      {"pitch_radius", 0.0},
      {"ctrl_deadzone", 0.05},
      {"ctrl_sensitivity", 1.0},
  };
  config["user_settings"] = {
      user_setting("VK_NUMPAD1", "VK_NUMPAD4", "switch", 0.4, 4.0),
      user_setting("XINPUT_GAMEPAD_GUIDE", "VK_NUMPAD5", "toggle", 0.1, 4.0),
      user_setting("VK_NUMPAD3", "VK_NUMPAD6", "hold", 0.25, 4.0),
  };
  return config;
}

OrderedJson VrTo3dUserSetting::toJson() const {
  return {{"user_convergence", or_null(user_convergence)},
          {"user_depth", or_null(user_depth)},
          {"user_key_type", or_null(user_key_type)},
          {"user_load_key", or_null(user_load_key)},
          {"user_store_key", or_null(user_store_key)}};
}

std::optional<std::int64_t> VrTo3dConfig::integer(std::string_view key) const {
  const auto it = values.find(std::string(key));
  if (it == values.end() || !it->is_number_integer()) return std::nullopt;
  return it->get<std::int64_t>();
}
std::optional<double> VrTo3dConfig::real(std::string_view key) const {
  const auto it = values.find(std::string(key));
  if (it == values.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}
std::optional<bool> VrTo3dConfig::flag(std::string_view key) const {
  const auto it = values.find(std::string(key));
  if (it == values.end() || !it->is_boolean()) return std::nullopt;
  return it->get<bool>();
}
std::optional<QString> VrTo3dConfig::text(std::string_view key) const {
  const auto it = values.find(std::string(key));
  if (it == values.end() || !it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

OrderedJson VrTo3dConfig::toJson() const {
  OrderedJson json = OrderedJson::object();
  for (const auto& key : kConfigKeys) {
    const std::string name(key.name);
    const auto it = values.find(name);
    json[name] = it == values.end() ? OrderedJson(nullptr) : *it;
  }
  if (json["launch_script"].is_null()) json["launch_script"] = "";
  json["user_settings"] = OrderedJson::array();
  for (const auto& setting : user_settings) json["user_settings"].push_back(setting.toJson());
  return json;
}

OrderedJson reorderFillJson(const OrderedJson& given) {
  const OrderedJson defaults = defaultConfig();
  OrderedJson out = OrderedJson::object();
  for (const auto& [key, value] : defaults.items()) {
    const auto it = given.is_object() ? given.find(key) : given.end();
    out[key] = (given.is_object() && it != given.end()) ? *it : value;
  }
  return out;
}

GameModeResult<VrTo3dConfig> configFromJson(const std::optional<OrderedJson>& file) {
  const OrderedJson defaults = defaultConfig();
  VrTo3dConfig config;
  if (file && file->contains("user_settings")) {
    const auto& list = (*file)["user_settings"];
    if (!list.is_array()) {
      return fail(GameModeError::Kind::Format, QStringLiteral("\"user_settings\" is not a list"));
    }
    for (const auto& entry : list) {
      if (!entry.is_object()) {
        return fail(GameModeError::Kind::Format,
                    QStringLiteral("an entry of \"user_settings\" is not an object"));
      }
      config.user_settings.push_back(
          {optional_text(entry, "user_load_key"), optional_text(entry, "user_store_key"),
           optional_text(entry, "user_key_type"), optional_number(entry, "user_depth"),
           optional_number(entry, "user_convergence")});
    }
  }
  for (const auto& key : kConfigKeys) {
    const std::string name(key.name);
    const bool from_file = file && file->contains(name);
    const OrderedJson& value = from_file ? (*file)[name] : defaults[name];
    if (!has_kind(value, key.kind)) {
      return fail(GameModeError::Kind::Format,
                  QStringLiteral("\"%1\" must be %2")
                      .arg(QString::fromStdString(name), QString::fromLatin1(kind_name(key.kind))));
    }
    config.values[name] = value;
  }
  return config;
}

}  // namespace app::features::game_mode
