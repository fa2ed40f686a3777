#pragma once
// The system's displays: what they are and where they sit on the desktop, and a configurator that
// moves them.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"

namespace platform {

/// A rectangle of the desktop, in pixels; `x`, `y` is the top-left corner.
struct DesktopRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  /// Half-open on the right and bottom edges, as neighbouring displays share an edge.
  bool contains(std::int32_t px, std::int32_t py) const {
    return px >= x && py >= y && std::int64_t{px} < std::int64_t{x} + width &&
           std::int64_t{py} < std::int64_t{y} + height;
  }
  bool operator==(const DesktopRect&) const = default;
};

/// One display attached to the desktop.
struct MonitorInfo {
  std::uint64_t id = 0;       // stable while the display stays attached
  std::string device_name;    // the name the configurator knows the display by
  std::string friendly_name;  // the monitor's own name; empty when it has none
  DesktopRect rect;           // of the current mode, already rotated
  float rotation = 0.0f;      // degrees: 0, 90, 180 or 270
  double scale_factor = 1.0;  // 1.0 for 96 DPI
  float refresh_rate = 0.0f;  // hertz; 0 when the system does not tell
  bool is_primary = false;
  bool operator==(const MonitorInfo&) const = default;
};

/// One mode a display offers.
struct DisplayMode {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  double refresh_rate = 0.0;  // hertz
  bool operator==(const DisplayMode&) const = default;
};

/// A display device attached to the desktop, as the configurator lists it.
struct DisplayDevice {
  std::uint32_t index = 0;  // position among all the system's devices, attached or not
  std::string name;
  std::string description;
  bool operator==(const DisplayDevice&) const = default;
};

/// A failed display change is NotFound when the device's current mode could not be read and
/// Refused when the system refused the change. Its `code` uses the numbering of the system's
/// display-change results (-1 failed, -2 bad mode, -3 not updated, -5 bad parameter), which
/// progress lines show.
namespace display_change_code {
inline constexpr int kFailed = -1;
inline constexpr int kBadMode = -2;
inline constexpr int kNotUpdated = -3;
inline constexpr int kBadParam = -5;
}  // namespace display_change_code

/// One session of display changes: positions are staged, then applied together. Whatever is
/// still staged when the session ends is dropped, so a failed session leaves nothing behind.
class DisplayConfigurator {
 public:
  virtual ~DisplayConfigurator() = default;
  /// The devices attached to the desktop, in the system's order.
  virtual Result<std::vector<DisplayDevice>> attached_devices() = 0;
  /// Stages a new top-left corner for the device named `device` (compared byte for byte).
  virtual Result<void> stage_position(const std::string& device, std::int32_t x,
                                      std::int32_t y) = 0;
  /// Applies everything staged in one step and clears the stage; on failure the desktop keeps
  /// its previous arrangement.
  virtual Result<void> apply_staged() = 0;
  /// Drops everything staged.
  virtual void discard_staged() = 0;
  /// Switches the device at once (not kept across sessions of the desktop) to its mode of that
  /// size whose refresh rate rounds to `refresh_rate`; Refused when it has no such mode or the
  /// system refuses it, and the display then stays as it was.
  virtual Result<void> set_mode(const std::string& device, std::uint32_t width,
                                std::uint32_t height, std::uint32_t refresh_rate) {
    (void)device, (void)width, (void)height, (void)refresh_rate;
    return fail(ErrorKind::NotSupported, "display modes cannot be set here");
  }
};

/// The monitor-information facility. Nothing is cached: every call asks the system anew.
class MonitorFacility {
 public:
  virtual ~MonitorFacility() = default;
  /// The displays attached to the desktop, in the system's order.
  virtual Result<std::vector<MonitorInfo>> monitors() = 0;
  /// The display that contains the desktop point, or none (no fall-back to the nearest one).
  virtual Result<std::optional<MonitorInfo>> monitor_at(std::int32_t x, std::int32_t y) = 0;
  /// A new configurator session.
  virtual std::unique_ptr<DisplayConfigurator> display_configurator() = 0;
  /// The display's EDID base block as the monitor reports it (normally 128 bytes, possibly
  /// fewer); NotFound when the display has none.
  virtual Result<std::vector<std::uint8_t>> edid(std::uint64_t id) {
    (void)id;
    return fail(ErrorKind::NotSupported, "displays have no EDID here");
  }
};

/// The process's facility: the fake when use_fake_backends(), else XRandR on $DISPLAY.
std::shared_ptr<MonitorFacility> monitor_facility();

/// Replaces the process's facility (tests inject a fake); nullptr goes back to the default.
/// Returns the replacement that was in place before, or nullptr.
std::shared_ptr<MonitorFacility> set_monitor_facility(std::shared_ptr<MonitorFacility> facility);

}  // namespace platform
