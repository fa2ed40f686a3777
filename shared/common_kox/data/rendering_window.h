#pragma once
// A virtual screen of the AR space: a monitor, a capture target picked by the user, or a web app.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "shared/common_kox/data/fps.h"
#include "shared/common_kox/data/resolution.h"
#include "shared/common_kox/json/schema.h"

namespace common_kox::data {

namespace rendering_window_type {
/// A display of the system, as the monitor lookup reports it.
struct Display {
  float rotation = 0.0f;       // degrees: 0, 90, 180 or 270
  float refresh_rate = 60.0f;  // hertz
  bool is_primary = false;
  static auto json_variant() {
    return json::struct_variant("Display", json::field("rotation", &Display::rotation),
                                json::field("refresh_rate", &Display::refresh_rate),
                                json::field("is_primary", &Display::is_primary));
  }
  bool operator==(const Display&) const = default;
};
/// A target picked in the system's capture picker: a window, or a whole monitor.
struct PickedTarget {
  bool is_window = false;
  static auto json_variant() {
    return json::struct_variant("PickedTarget", json::field("is_window", &PickedTarget::is_window));
  }
  bool operator==(const PickedTarget&) const = default;
};
/// A web app shown in a browser panel.
struct WebApp {
  std::string url;
  std::string title;
  static auto json_variant() {
    return json::struct_variant("WebApp", json::field("url", &WebApp::url),
                                json::field("title", &WebApp::title));
  }
  bool operator==(const WebApp&) const = default;
};
}  // namespace rendering_window_type

/// The kind of a virtual screen; defaults to a non-primary 60 Hz display.
struct RenderingWindowType : common_kox::json::VariantEnum<rendering_window_type::Display,
                                                           rendering_window_type::PickedTarget,
                                                           rendering_window_type::WebApp> {
  using VariantEnum::VariantEnum;
  static constexpr std::string_view json_name = "RenderingWindowType";
};

/// Capture settings of a virtual screen.
struct RenderingWindowProperties {
  bool enabled = true;
  Resolution capture_resolution = Resolution::R1080p;
  Fps capture_fps = Fps::F60;
  static auto json_schema() {
    using S = RenderingWindowProperties;
    return json::record("RenderingWindowProperties", json::field("enabled", &S::enabled),
                        json::field("capture_resolution", &S::capture_resolution),
                        json::field("capture_fps", &S::capture_fps));
  }
  bool operator==(const RenderingWindowProperties&) const = default;
};

/// The key by which a display is found again when display positions are applied.
struct DisplayFinder {
  std::uint32_t id = 0;
  std::string name;
  bool operator==(const DisplayFinder&) const = default;
  auto operator<=>(const DisplayFinder&) const = default;
};

/// One virtual screen. `x`, `y`, `width`, `height` are desktop pixels.
struct RenderingWindow {
  std::uint32_t id = 0;
  std::string name;
  std::string friendly_name;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  double scale_factor = 0.0;
  RenderingWindowType window_type;
  RenderingWindowProperties properties;
  std::optional<std::uint32_t> pipewire_node_id;

  static auto json_schema() {
    using S = RenderingWindow;
    return json::record(
        "RenderingWindow", json::field("id", &S::id), json::field("name", &S::name),
        json::field("friendly_name", &S::friendly_name), json::field("x", &S::x),
        json::field("y", &S::y), json::field("width", &S::width), json::field("height", &S::height),
        json::field("scale_factor", &S::scale_factor), json::field("window_type", &S::window_type),
        json::field("properties", &S::properties),
        json::field("pipewire_node_id", &S::pipewire_node_id));
  }
  bool operator==(const RenderingWindow&) const = default;

  DisplayFinder to_display_finder() const { return {id, name}; }
  /// Whether the record names one application window picked by the user (not a display).
  bool is_picked_window() const {
    const auto* picked = std::get_if<rendering_window_type::PickedTarget>(&window_type);
    return picked != nullptr && picked->is_window;
  }
  /// Whether the display that contains the desktop point is the display whose id this record
  /// holds; false when no display contains it. Asks the system on every call.
  bool is_matches(std::int32_t px, std::int32_t py) const;
  /// Compact JSON text of the record.
  std::string encode_to_json() const;
  /// The record in `text`, or none when the text holds no valid record.
  static std::optional<RenderingWindow> decode_from_json(std::string_view text);
};

}  // namespace common_kox::data
