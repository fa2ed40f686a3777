#pragma once
// Window and monitor entities. A window is an entity with a `Window` component: the app writes the
// settings, WindowPlugin applies every change to the platform window at the end of the frame and
// writes back what the platform changed (size, position, focus, cursor). A monitor is an entity
// with a `Monitor` component, made and kept up to date by WindowPlugin.
//
// Sizes and positions come in two units: physical pixels, as the platform counts them, and logical
// pixels, physical divided by the scale factor.

#include <cstdint>
#include <optional>
#include <string>

#include <glm/glm.hpp>

#include "engine/ecs/entity.h"

namespace engine::window {

/// Names a monitor in window settings.
struct MonitorSelection {
  enum class Kind { Current, Primary, Index, Entity };
  Kind kind = Kind::Primary;
  std::size_t index = 0;
  ecs::Entity entity = ecs::Entity::placeholder();

  /// The monitor the window is on now (the primary one before it is open).
  static MonitorSelection current() { return {Kind::Current}; }
  static MonitorSelection primary() { return {Kind::Primary}; }
  /// The n-th monitor in the platform's order.
  static MonitorSelection at_index(std::size_t n) { return {Kind::Index, n}; }
  static MonitorSelection of(ecs::Entity monitor) { return {Kind::Entity, 0, monitor}; }

  friend bool operator==(const MonitorSelection&, const MonitorSelection&) = default;
};

/// Where a window's top-left corner goes.
struct WindowPosition {
  enum class Kind { Automatic, Centered, At };
  Kind kind = Kind::Automatic;
  MonitorSelection monitor;
  glm::ivec2 position{0};  // physical pixels on the desktop, for At

  static WindowPosition automatic() { return {}; }
  static WindowPosition centered(MonitorSelection m) { return {Kind::Centered, m}; }
  static WindowPosition at(glm::ivec2 p) { return {Kind::At, {}, p}; }

  friend bool operator==(const WindowPosition&, const WindowPosition&) = default;
};

/// Windowed, or borderless full screen: the window covers one monitor without changing its mode.
struct WindowMode {
  enum class Kind { Windowed, BorderlessFullscreen };
  Kind kind = Kind::Windowed;
  MonitorSelection monitor;

  static WindowMode windowed() { return {}; }
  static WindowMode borderless_fullscreen(MonitorSelection m) {
    return {Kind::BorderlessFullscreen, m};
  }

  friend bool operator==(const WindowMode&, const WindowMode&) = default;
};

/// The client area's size in physical pixels and the scale factor that turns it into logical ones.
class WindowResolution {
 public:
  WindowResolution() = default;
  /// A logical size at scale 1.
  WindowResolution(float width, float height) { set(width, height); }

  std::uint32_t physical_width() const { return physical_width_; }
  std::uint32_t physical_height() const { return physical_height_; }
  float width() const { return static_cast<float>(physical_width_) / scale_factor(); }
  float height() const { return static_cast<float>(physical_height_) / scale_factor(); }
  /// The override when one is set, else the platform's.
  float scale_factor() const { return scale_factor_override_.value_or(base_scale_factor_); }
  float base_scale_factor() const { return base_scale_factor_; }
  std::optional<float> scale_factor_override() const { return scale_factor_override_; }

  /// Sets a logical size (physical = logical × scale, rounded; negative or NaN gives 0).
  void set(float width, float height);
  void set_physical_resolution(std::uint32_t width, std::uint32_t height) {
    physical_width_ = width;
    physical_height_ = height;
  }
  /// A factor that is not a positive finite number clears the override.
  void set_scale_factor_override(std::optional<float> factor);
  /// The platform's factor; written by WindowPlugin. Not a positive finite number: 1.
  void set_base_scale_factor(float factor);

  friend bool operator==(const WindowResolution&, const WindowResolution&) = default;

 private:
  std::uint32_t physical_width_ = 1280;
  std::uint32_t physical_height_ = 720;
  float base_scale_factor_ = 1.0f;
  std::optional<float> scale_factor_override_;
};

/// Stacking of a window against the others on the desktop.
enum class WindowLevel { AlwaysOnBottom, Normal, AlwaysOnTop };

/// How the cursor is held by a window: free, kept inside it, or locked in place (relative motion
/// only).
enum class CursorGrabMode { None, Confined, Locked };

struct CursorOptions {
  bool visible = true;
  CursorGrabMode grab_mode = CursorGrabMode::None;
  friend bool operator==(const CursorOptions&, const CursorOptions&) = default;
};

/// One window's settings and what the platform reports back about it.
struct Window {
  std::string title = "App";
  WindowResolution resolution;
  WindowPosition position;
  WindowMode mode;
  bool decorations = true;
  /// A client area whose alpha shows the desktop through.
  bool transparent = false;
  bool visible = true;
  bool resizable = true;
  /// Written by the platform; setting it to true asks the platform for the keyboard focus.
  bool focused = true;
  WindowLevel window_level = WindowLevel::Normal;
  CursorOptions cursor_options;
  /// Where the cursor is, in physical pixels from the client area's top-left corner; none while
  /// it is outside. Writing it moves the cursor.
  std::optional<glm::dvec2> physical_cursor_position;
  /// Counts the moves asked for with set_cursor_position: a move to where the window last saw
  /// the cursor still moves it, as the cursor may have been taken elsewhere unseen (another
  /// program warping it while the window holds the pointer).
  std::uint32_t cursor_moves = 0;

  /// The cursor position in logical pixels.
  std::optional<glm::vec2> cursor_position() const;
  /// Moves the cursor to a logical position.
  void set_cursor_position(std::optional<glm::vec2> logical);
  float width() const { return resolution.width(); }
  float height() const { return resolution.height(); }
  float scale_factor() const { return resolution.scale_factor(); }

  friend bool operator==(const Window&, const Window&) = default;
};

/// Marks the app's main window; at most one window carries it.
struct PrimaryWindow {};

/// The platform's cursor shapes, named as in CSS.
enum class SystemCursorIcon {
  Default,
  Pointer,
  Move,
  Text,
  Crosshair,
  Grab,
  Grabbing,
  NotAllowed,
  Wait,
  EwResize,
  NsResize,
};

/// The cursor shape shown over a window; a window without it shows the default.
struct CursorIcon {
  SystemCursorIcon icon = SystemCursorIcon::Default;
  friend bool operator==(const CursorIcon&, const CursorIcon&) = default;
};

/// One monitor of the desktop, as the platform reports it.
struct Monitor {
  std::optional<std::string> name;
  /// Top-left corner on the desktop, physical pixels.
  glm::ivec2 physical_position{0};
  std::uint32_t physical_width = 0;
  std::uint32_t physical_height = 0;
  /// Refresh rate of the current mode in millihertz; none when the platform does not say.
  std::optional<std::uint32_t> refresh_rate_millihertz;
  double scale_factor = 1.0;

  /// Whether a desktop point (physical pixels) lies on this monitor.
  bool contains(glm::ivec2 point) const;

  friend bool operator==(const Monitor&, const Monitor&) = default;
};

/// Marks the monitor the platform names its primary one.
struct PrimaryMonitor {};

}  // namespace engine::window
