#pragma once
// BrowserPanelPlugin: web pages on panel surfaces. A surface entity with a `WebviewSource` gets a
// view of the browser engine at its `WebviewSize`; the page's frames fill the `page` image of its
// web material, pointer input on the surface goes to its page, keys go to the focused webview,
// and navigation requests and the page's title and address pass between the two. The view goes
// when the entity or its source does.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/app/app.h"
#include "engine/ecs/entity.h"
#include "platform/browser_engine.h"
#include "xr_stage/data/focused_webview.h"

namespace xr_stage::stage_plugins::browser_panel {

/// The address a surface's page is loaded from, exactly as given; changing it loads the new one.
struct WebviewSource {
  std::string url;
};

/// The page's size in pixels, read when the view is made.
struct WebviewSize {
  std::uint32_t width = 1920;
  std::uint32_t height = 1080;
};

/// The surface whose page takes the keyboard (it also closes the 3D input gate).
using data::FocusedWebview;

/// Navigation requests, each naming a surface entity.
struct RequestGoBack {
  engine::ecs::Entity webview;
};
struct RequestGoForward {
  engine::ecs::Entity webview;
};
struct RequestReload {
  engine::ecs::Entity webview;
};

/// Global triggers with what the page reports, passed on as the engine gives it.
struct WebviewTitleChanged {
  std::string title;
  engine::ecs::Entity webview;
};
struct WebviewAddressChanged {
  std::string address;
  engine::ecs::Entity webview;
};

/// The web engine's default switches.
inline std::vector<std::string> default_browser_switches() {
  return {"disable-session-crashed-bubble"};
}

/// Page pixels one wheel line scrolls.
inline constexpr float kPixelsPerScrollLine = 40.0f;
/// A page whose renderer ended is loaded again at most this often.
inline constexpr std::chrono::seconds kCrashReloadInterval{10};
/// The largest page side a view is made with.
inline constexpr std::uint32_t kLargestPageSide = 16384;

/// The page pixel under a surface hit (uv 0, 0 is the page's top-left corner).
glm::vec2 page_pixel(glm::vec2 uv, const WebviewSize& size);

class BrowserPanelPlugin : public engine::app::Plugin {
 public:
  void build(engine::app::App& app) override;

  std::vector<std::string> switches = default_browser_switches();
  /// The folder that holds the engine library.
  std::string runtime_folder;
  /// None: the engine looks for its helper itself.
  std::optional<std::string> helper_path;
  /// The engine to use instead of loading one from `runtime_folder`.
  std::shared_ptr<platform::BrowserEngine> engine;
};

}  // namespace xr_stage::stage_plugins::browser_panel
