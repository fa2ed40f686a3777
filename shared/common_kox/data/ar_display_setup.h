#pragma once
// Saved display setups: named arrangements of virtual screens, kept in one pretty JSON file of the
// storage folder that the renderer and native_core both open.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "shared/common_kox/data/placement.h"
#include "shared/common_kox/data/rendering_window.h"
#include "shared/common_kox/json/schema.h"
#include "shared/persistent_store/persistent.h"

namespace common_kox::data {

/// Resource name of the store; its file is this name followed by ".json".
inline constexpr std::string_view kDisplaySetupsResourceName = "ar_space_display_setups";

/// Corner radius of a screen whose file entry or panel material has none.
inline constexpr float kDefaultCornerRadius = 0.015f;

/// One placed screen of a saved setup.
struct ArDisplaySetupState {
  Placement transform;
  RenderingWindow rendering_window;
  float curvature = 0.0f;
  float corner_radius = kDefaultCornerRadius;

  static auto json_schema() {
    using S = ArDisplaySetupState;
    return json::record("ArDisplaySetupState", json::field("transform", &S::transform),
                        json::field("rendering_window", &S::rendering_window),
                        json::field("curvature", &S::curvature),
                        json::field("corner_radius", &S::corner_radius, kDefaultCornerRadius));
  }
  bool operator==(const ArDisplaySetupState&) const = default;
};

/// Every saved setup by name; each list keeps the order in which its screens were collected.
/// No reader may rely on the order of the names in the file.
struct RiRididDisplaySetup {
  std::map<std::string, std::vector<ArDisplaySetupState>> setups;

  static auto json_schema() {
    return json::record("RiRididDisplaySetup", json::field("setups", &RiRididDisplaySetup::setups));
  }
  bool operator==(const RiRididDisplaySetup&) const = default;

  /// Stores `screens` under `name`, replacing a setup of that name; the others stay.
  void insert_setup(std::string name, std::vector<ArDisplaySetupState> screens);
  /// Drops the setup of that name, when there is one.
  void remove_setup(std::string_view name);
  /// The screens of the named setup in list order; empty when no setup has that name.
  std::vector<RenderingWindow> rendering_windows(std::string_view name) const;

  /// The saved display setups of the storage folder ("ar_space_display_setups.json"), opened
  /// with no setups as the default. Stops the program when the folder cannot be named.
  static persistent_store::Persistent<RiRididDisplaySetup> load_persistent();
};

}  // namespace common_kox::data
