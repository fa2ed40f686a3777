#pragma once
// Virtual monitors on spare RandR outputs of an X server (such as Xorg's dummy driver, which has
// 16): each monitor takes a disconnected output without a CRTC, gets modes of its own made with
// CVT timings, an EDID, and a free CRTC right of the rightmost display. A monitor that goes has
// its CRTC switched off and its modes and EDID deleted. Where no spare output is left, the
// monitor is an area the screen grows by instead (xrandr_virtual_areas.h): it has no EDID, and
// another program that sets the outputs shrinks the screen back, which the watch below undoes.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/linux/xrandr_virtual_areas.h"

namespace platform::xrandr {

struct VirtualOutputMode {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t refresh_rate = 0;  // hertz
};

/// One monitor that should be shown.
struct VirtualOutputMonitor {
  std::uint32_t id = 0;                  // the caller's key for the monitor
  std::vector<VirtualOutputMode> modes;  // the first is the one it starts in
  std::vector<std::uint8_t> edid;
  /// The whole name, shown beside the EDID (whose name descriptor holds 13 bytes of it).
  std::string name;
};

class VirtualOutputs {
 public:
  /// Works on the X display `display_name` (empty: $DISPLAY).
  explicit VirtualOutputs(std::string display_name);
  ~VirtualOutputs();
  VirtualOutputs(const VirtualOutputs&) = delete;
  VirtualOutputs& operator=(const VirtualOutputs&) = delete;

  /// Makes the shown monitors those of `wanted`: new ones are put on spare outputs, those no
  /// longer wanted are taken off. A monitor that cannot be shown (no spare output, the server
  /// refuses) is an error naming it; the others are still reconciled.
  Result<void> show(const std::vector<VirtualOutputMonitor>& wanted);
  /// Takes every monitor of ours off.
  void clear();
  /// Monitor id to the RandR output it is shown on.
  std::map<std::uint32_t, std::uint64_t> outputs() const;
  /// Monitor id to the area it is shown on, for monitors without an output.
  std::map<std::uint32_t, VirtualArea> areas() const;

  /// A descriptor that becomes readable when the screen's configuration changes; -1 when the
  /// display cannot be opened. Call `screen_changed` then.
  int watch_descriptor();
  /// Takes the waiting change notices and, when the screen no longer holds our areas (another
  /// program set the outputs and the screen size with them), grows it back and sets the areas
  /// again; an error says what could not be restored.
  Result<void> screen_changed();

 private:
  struct Shown {
    std::uint64_t output = 0;
    std::uint64_t crtc = 0;
    std::vector<std::uint64_t> modes;
    std::optional<VirtualArea> area;  // instead of an output
  };
  Result<void> show_locked(const std::vector<VirtualOutputMonitor>& wanted);
  // Takes the areas as the server lists them: a mode set on one resizes it.
  void adopt_listed_areas(_XDisplay* display);
  std::string display_name_;
  mutable std::mutex mutex_;  // the driver's server thread shows, its main thread watches
  std::map<std::uint32_t, Shown> shown_;
  _XDisplay* watch_ = nullptr;
};

}  // namespace platform::xrandr
