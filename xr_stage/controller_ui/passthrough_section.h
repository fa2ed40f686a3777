#pragma once
// The Passthrough Camera section: the camera image behind the scene, which camera feeds it and
// its field of view.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/persistent_store/persistent.h"
#include "xr_stage/data/app_settings.h"

namespace xr_stage::controller_ui {

struct CameraInfo {
  std::string name;
  std::uint32_t index = 0;
  bool is_external = false;  // a USB or glasses camera
};

/// The cameras the system offers; empty until the camera layer lists them (tests set a lister).
std::vector<CameraInfo> list_cameras();
void set_camera_lister(std::function<std::vector<CameraInfo>()> lister);

/// The cameras the section shows, kept between frames. While none is known they are listed
/// again, at most once a second: listing devices is slow and the section is drawn every frame.
struct CameraCache {
  std::vector<CameraInfo> cameras;
  std::optional<double> listed_at;
  void refill_if_empty(double now);
  void refresh(double now);
};

/// "[0] Name", with " (external)" for an external camera.
std::string camera_entry_label(const CameraInfo& camera);

/// Stores a camera choice (trimmed; empty: none) and clears the older numeric choice.
void set_passthrough_camera(persistent_store::Persistent<data::AppSettings>& settings,
                            std::string_view choice);

/// Draws the section.
void passthrough_section(persistent_store::Persistent<data::AppSettings>& settings,
                         CameraCache& cache, double now);

}  // namespace xr_stage::controller_ui
