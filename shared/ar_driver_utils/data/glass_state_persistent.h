#pragma once
// The tuning a user keeps for one pair of glasses: axis sensitivities, inversions and
// remapping, the pauses of head tracking, and a few flags. One file per glasses name.

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shared/common_kox/json/schema.h"
#include "shared/persistent_store/persistent.h"

namespace ar_driver_utils::data {

/// (output axis, input axis); axis names are "yaw", "pitch" and "roll".
using AxisPair = std::pair<std::string, std::string>;

/// The identity mapping: ("yaw", "yaw"), ("pitch", "pitch"), ("roll", "roll").
std::vector<AxisPair> default_axis_pairs();

/// Three head angles, or the three outputs of the remapping; the unit is the caller's.
struct YawPitchRoll {
  float yaw = 0.0f;
  float pitch = 0.0f;
  float roll = 0.0f;
  bool operator==(const YawPitchRoll&) const = default;
};

/// The persisted tuning of one pair of glasses. A default-made record is the default state for
/// the empty name.
struct GlassStatePersistent {
  /// The glasses name as the glasses report it when they connect.
  std::string name;
  bool pause_3dof = false;
  float yaw_sensitivity = 1.0f;
  bool invert_yaw = false;
  float pitch_sensitivity = 1.0f;
  bool invert_pitch = false;
  float roll_sensitivity = 1.0f;
  bool invert_roll = false;
  float glasses_sensitivity = 1.0f;
  float six_dof_sensitivity = 5.0f;
  bool pause_6dof = false;
  bool auto_electrochromic_film = false;
  std::vector<AxisPair> axis_pairs = default_axis_pairs();
  bool has_completed_imu_onboarding = false;
  /// What a newer build wrote into the file, kept for it.
  common_kox::json::UnknownMembers unknown_members;

  static auto json_schema() {
    namespace json = common_kox::json;
    using S = GlassStatePersistent;
    return json::record(
        "GlassStatePersistent", json::field("name", &S::name, std::string()),
        json::field("pause_3dof", &S::pause_3dof),
        json::field("yaw_sensitivity", &S::yaw_sensitivity),
        json::field("invert_yaw", &S::invert_yaw),
        json::field("pitch_sensitivity", &S::pitch_sensitivity),
        json::field("invert_pitch", &S::invert_pitch),
        json::field("roll_sensitivity", &S::roll_sensitivity),
        json::field("invert_roll", &S::invert_roll),
        json::field("glasses_sensitivity", &S::glasses_sensitivity),
        json::field("six_dof_sensitivity", &S::six_dof_sensitivity),
        json::field("pause_6dof", &S::pause_6dof),
        json::field("auto_electrochromic_film", &S::auto_electrochromic_film, false),
        json::field("axis_pairs", &S::axis_pairs, default_axis_pairs()),
        json::field("has_completed_imu_onboarding", &S::has_completed_imu_onboarding, false));
  }
  bool operator==(const GlassStatePersistent&) const = default;

  /// The default state for a glasses name (the name kept as it is, blanks included).
  static GlassStatePersistent default_for(std::string_view glasses_name);

  /// An empty pair list becomes the default pairs; a non-empty one stays, even when it lacks an
  /// axis.
  void ensure_default_axis_pairs();
  /// Every field back to its default state except `name`.
  void reset_keeping_name();
  /// Remaps, inverts and scales one head orientation's angles. For each output axis the first
  /// pair naming it gives the source axis ("pitch", "roll", anything else means yaw); without
  /// one the axis feeds itself. Runs for every IMU sample: it neither allocates nor copies.
  YawPitchRoll apply_axis_pairs(float yaw, float pitch, float roll) const;
};

/// "glasses_state_" + the glasses name with each blank as "_". So that a name from a device
/// stays a plain file name inside the storage folder, "/", "\", every ".." run, control
/// characters and "%" itself are written as %XX; every other name is left as it is. A name too
/// long for a file name keeps its first bytes and a hash of the whole.
std::string glass_state_resource_name(std::string_view glasses_name);
/// The resource name followed by ".json".
std::string glass_state_file_name(std::string_view glasses_name);

/// Opens the tuning of the named glasses in `folder` (default: the default state for that name),
/// and gives a record without a name the glasses' name, saving it.
persistent_store::Persistent<GlassStatePersistent> load_glass_state(
    std::string_view glasses_name, const std::filesystem::path& folder);

}  // namespace ar_driver_utils::data
