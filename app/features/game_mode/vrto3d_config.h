#pragma once
// The VRto3D driver's configuration "default_config.json": its keys in file order with their
// kinds and defaults, and the record the app reads it into and merges back.

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/features/game_mode/game_mode_error.h"

namespace app::features::game_mode {

using OrderedJson = nlohmann::ordered_json;

/// What the driver runs as SteamVR starts when auto-launch is on: it opens the app's SteamVR
/// link. On Linux the link is opened with xdg-open (there is no "start" command).
inline constexpr std::string_view kAutoLaunchScript = "xdg-open orvelxr://steamvr";

enum class ValueKind { Integer, Real, Boolean, Text };

struct ConfigKey {
  std::string_view name;
  ValueKind kind;
};

/// Every key but "user_settings", in the order every written file has them.
extern const std::array<ConfigKey, 32> kConfigKeys;

/// The built-in configuration: all 33 keys in order, with the three default user settings.
OrderedJson defaultConfig();

/// One key-bound preset of depth and convergence; any member may be absent.
struct VrTo3dUserSetting {
  std::optional<QString> user_load_key;
  std::optional<QString> user_store_key;
  std::optional<QString> user_key_type;
  std::optional<double> user_depth;
  std::optional<double> user_convergence;

  /// Keys in alphabetical order, as the driver's own writer has them; absent members are null.
  OrderedJson toJson() const;
  bool operator==(const VrTo3dUserSetting&) const = default;
};

/// The configuration as the app holds it. A value left null is "none": a merge keeps the file's
/// value for it. "launch_script" absent means auto-launch off.
struct VrTo3dConfig {
  OrderedJson values = OrderedJson::object();  // the keys of kConfigKeys
  std::vector<VrTo3dUserSetting> user_settings;

  std::optional<std::int64_t> integer(std::string_view key) const;
  std::optional<double> real(std::string_view key) const;
  std::optional<bool> flag(std::string_view key) const;
  std::optional<QString> text(std::string_view key) const;
  void set(std::string_view key, OrderedJson value) { values[std::string(key)] = std::move(value); }
  void clear(std::string_view key) { values[std::string(key)] = nullptr; }

  /// Every key in file order; none as null, an absent launch_script as "".
  OrderedJson toJson() const;
};

/// `given` in the default key order with exactly the default keys; missing ones from the
/// defaults, unknown ones dropped, present ones (null too) kept as given.
OrderedJson reorderFillJson(const OrderedJson& given);

/// The configuration of `file` (none: no readable file) with every missing key from the
/// defaults. A value of the wrong kind (an integer where a real belongs, a null) is an error.
GameModeResult<VrTo3dConfig> configFromJson(const std::optional<OrderedJson>& file);

}  // namespace app::features::game_mode
