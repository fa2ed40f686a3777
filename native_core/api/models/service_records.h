#pragma once
// Records that the native services hand to the UI or take from it: the virtual gamepad report,
// open windows and installed apps of the app mover, a picked capture target, and the virtual
// display requests.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "platform/gamepad_bus.h"

namespace native_core::api::models {

/// One report of the virtual Xbox 360 pad (12 bytes): the platform's report, carried across the
/// bridge as it is.
using VigemXboxGamepadState = platform::Xbox360Report;

/// One open top-level window; the rectangle is in desktop pixels, all four values signed.
struct OpenWindowInfo {
  std::uint64_t hwnd = 0;
  std::uint32_t process_id = 0;
  std::string title;
  std::string app_name;
  std::optional<std::string> icon_path;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;

  static constexpr auto wire_layout() {
    using S = OpenWindowInfo;
    return std::tuple(&S::hwnd, &S::process_id, &S::title, &S::app_name, &S::icon_path, &S::x,
                      &S::y, &S::width, &S::height);
  }
  bool operator==(const OpenWindowInfo&) const = default;
};

/// One application of the system's application menu.
struct InstalledAppInfo {
  std::string name;
  std::optional<std::string> target_path;
  std::optional<std::string> shortcut_path;
  std::optional<std::string> icon_path;

  static constexpr auto wire_layout() {
    using S = InstalledAppInfo;
    return std::tuple(&S::name, &S::target_path, &S::shortcut_path, &S::icon_path);
  }
  bool operator==(const InstalledAppInfo&) const = default;
};

using IntPair = std::pair<std::int32_t, std::int32_t>;

/// The target the user picked in the capture picker; the two pairs are the picker's own.
struct PickedCaptureTarget {
  std::uint32_t target_id = 0;
  std::string title;
  std::optional<IntPair> first_pair;
  std::optional<IntPair> second_pair;
  bool is_window = false;
  std::optional<std::string> detail;  // always absent

  static constexpr auto wire_layout() {
    using S = PickedCaptureTarget;
    return std::tuple(&S::target_id, &S::title, &S::first_pair, &S::second_pair, &S::is_window,
                      &S::detail);
  }
  bool operator==(const PickedCaptureTarget&) const = default;
};

/// What a new virtual monitor should be.
struct VirtualDisplayConfig {
  std::uint32_t width = 1920;
  std::uint32_t height = 1080;
  std::uint32_t aux_value = 100;  // the UI always sends 110
  bool aux_flag = false;
  std::uint32_t refresh_rate = 60;
  std::string name = "Virtual Display";

  static constexpr auto wire_layout() {
    using S = VirtualDisplayConfig;
    return std::tuple(&S::width, &S::height, &S::aux_value, &S::aux_flag, &S::refresh_rate,
                      &S::name);
  }
  bool operator==(const VirtualDisplayConfig&) const = default;
};

/// A virtual monitor that was added. The first value is the id of its system display (the id
/// of the display in the monitor list, which callers wait for); the second is always 0.
struct VirtualDisplayResult {
  std::uint32_t monitor_id = 0;
  std::uint32_t display_id = 0;

  static constexpr auto wire_layout() {
    using S = VirtualDisplayResult;
    return std::tuple(&S::monitor_id, &S::display_id);
  }
  bool operator==(const VirtualDisplayResult&) const = default;
};

/// A recording target (id, name, whether it is a window); no caller exists.
using RecordTarget = std::tuple<std::uint32_t, std::string, bool>;

}  // namespace native_core::api::models
