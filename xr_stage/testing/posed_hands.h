#pragma once
// Test hands: the poses of fixtures/hand_poses.json (wrist at the origin, palm width 1) placed in a
// camera frame at a wrist position, a palm width in pixels and a rotation.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <nlohmann/json.hpp>

#include "engine/ecs/world.h"
#include "shared/persistent_store/persistent_store.h"
#include "xr_stage/data/app_settings.h"
#include "xr_stage/data/hand_tracking_settings.h"
#include "xr_stage/stage_plugins/passthrough/passthrough_shared.h"

namespace xr_stage::testing {

namespace hd = hand_detection;

/// Default hand-tracking and app settings, kept in `folder`.
inline void insert_default_settings(engine::ecs::World& world,
                                    const std::filesystem::path& folder) {
  world.insert_resource(persistent_store::init_persistent(folder, "hand_tracking_settings",
                                                          data::HandTrackingSettings{}));
  world.insert_resource(
      persistent_store::init_persistent(folder, "app_settings", data::AppSettings{}));
}

struct Placement {
  glm::dvec2 wrist{640.0, 500.0};
  double palm = 80.0;  // pixels between the index and little-finger knuckles
  double angle = 0.0;  // radians, clockwise in the image
  std::optional<hd::Handedness> handedness = hd::Handedness::Right;
};

inline const nlohmann::json& hand_poses() {
  static const nlohmann::json poses = [] {
    std::ifstream in(std::string(STAGE_TEST_FIXTURES) + "/hand_poses.json");
    if (!in) throw std::runtime_error("hand_poses.json not found");
    return nlohmann::json::parse(in).at("poses");
  }();
  return poses;
}

/// The named pose as the detector would report it; `drop` leaves one landmark out.
inline hd::TrackedHand posed_hand(const std::string& pose, const Placement& at = {},
                                  std::optional<std::size_t> drop = std::nullopt) {
  hd::TrackedHand hand;
  const double c = std::cos(at.angle);
  const double s = std::sin(at.angle);
  const auto& points = hand_poses().at(pose);
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (drop == i) continue;
    const double x = points[i][0].get<double>() * at.palm;
    const double y = points[i][1].get<double>() * at.palm;
    const double z = points[i][2].get<double>() * at.palm;
    hand.landmarks.push_back({i, at.wrist.x + c * x - s * y, at.wrist.y + s * x + c * y, z, 0.9});
  }
  hand.handedness = at.handedness;
  hand.score = 0.9;
  hand.center_x = at.wrist.x;
  hand.center_y = at.wrist.y - at.palm;
  hand.size = 3.0 * at.palm;
  hand.rotation = at.angle;
  return hand;
}

/// One frame of a recorded sequence: how long it lasted and the hands seen in it.
struct RecordedFrame {
  float dt = 0.0f;
  std::vector<hd::TrackedHand> hands;
};

/// A sequence file: {"frames": [{"dt", "repeat", "hands": [{"pose", "wrist", "palm", "angle",
/// "handedness", "step"}]}]}, or several of them by name under "sequences". A frame given
/// `repeat` times moves each wrist by `step` per repeat.
inline std::vector<RecordedFrame> load_sequence(const std::string& path,
                                                const std::string& name = {}) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("sequence not found: " + path);
  const auto file = nlohmann::json::parse(in);
  const auto& doc = name.empty() ? file : file.at("sequences").at(name);
  std::vector<RecordedFrame> frames;
  for (const auto& f : doc.at("frames")) {
    const int repeat = f.value("repeat", 1);
    for (int j = 0; j < repeat; ++j) {
      RecordedFrame frame{f.at("dt").get<float>(), {}};
      for (const auto& h : f.value("hands", nlohmann::json::array())) {
        Placement at;
        const auto step = h.value("step", std::vector<double>{0.0, 0.0});
        const auto wrist = h.value("wrist", std::vector<double>{640.0, 500.0});
        at.wrist = {wrist[0] + step[0] * j, wrist[1] + step[1] * j};
        at.palm = h.value("palm", 80.0);
        at.angle = h.value("angle", 0.0);
        const auto side = h.value("handedness", std::string("Right"));
        at.handedness = side == "Left"    ? std::optional(hd::Handedness::Left)
                        : side == "Right" ? std::optional(hd::Handedness::Right)
                                          : std::nullopt;
        frame.hands.push_back(posed_hand(h.at("pose").get<std::string>(), at));
      }
      frames.push_back(std::move(frame));
    }
  }
  return frames;
}

}  // namespace xr_stage::testing
