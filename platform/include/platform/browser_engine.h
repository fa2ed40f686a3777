#pragma once
// The browser engine behind the renderer's web panels: it runs the helper's work when this
// process is one of its helpers, and it renders pages offscreen into views that take pointer,
// wheel and key input. Views speak in plain types only (pixels, text, numbers), so that an engine
// built as a library of its own can be loaded at run time.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "platform/error.h"

namespace platform {

/// The API version of the engine the browser panels are built for.
inline constexpr int kBrowserEngineApiVersion = 15400;

/// A part of a page, in pixels from its top-left corner.
struct WebViewArea {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const WebViewArea&, const WebViewArea&) = default;
};

/// One rendered page, or the parts of it that changed since the view's frame before: bytes B,
/// G, R, A (alpha premultiplied), rows top to bottom, tightly packed.
struct WebViewFrame {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> bgra;
  /// The parts this frame brings, `bgra` holding the rows of each after those of the one
  /// before; none: `bgra` is the whole page.
  std::vector<WebViewArea> areas;
};

/// Writes `frame` over `page` (the whole page as the view's frames before left it, width ×
/// height × 4 bytes); false, with `page` untouched, when the frame does not fit it.
bool apply_frame(const WebViewFrame& frame, std::span<std::uint8_t> page);

enum class WebPointerButton { Left, Right, Middle };

/// Modifier keys held with a key.
struct WebKeyModifiers {
  bool shift = false;
  bool control = false;
  bool alt = false;
  bool super = false;
  friend bool operator==(const WebKeyModifiers&, const WebKeyModifiers&) = default;
};

namespace web_event {
/// The page's title, as the engine reports it (empty while a new page loads).
struct TitleChanged {
  std::string title;
};
/// The address the view shows now.
struct AddressChanged {
  std::string address;
};
/// A page could not be loaded.
struct LoadFailed {
  std::string address;
  std::string text;
};
/// The process that rendered the page ended; the view shows its last frame until reloaded.
struct ProcessGone {
  std::string text;
};
}  // namespace web_event

using WebViewEvent = std::variant<web_event::TitleChanged, web_event::AddressChanged,
                                  web_event::LoadFailed, web_event::ProcessGone>;

struct WebViewOptions {
  std::string url;
  /// Page pixels.
  std::uint32_t width = 1920;
  std::uint32_t height = 1080;
};

/// One page rendered offscreen. Calls come from one thread (the renderer's main thread); page
/// coordinates are pixels from the top-left corner.
class WebView {
 public:
  virtual ~WebView() = default;

  /// The newest frame since the last call; none when the page has not painted since. Frames
  /// not taken are dropped for newer ones, which then bring their parts too.
  virtual std::optional<WebViewFrame> take_frame() = 0;
  /// What happened since the last call, oldest first.
  virtual std::vector<WebViewEvent> take_events() = 0;
  /// Calls `notify` (from any thread) whenever a new frame or an event waits to be taken, so a
  /// caller that sleeps between frames wakes for it; empty: no calls.
  virtual void on_news(std::function<void()> notify) = 0;

  virtual void pointer_move(float x, float y) = 0;
  virtual void pointer_button(float x, float y, WebPointerButton button, bool pressed) = 0;
  /// `dx`, `dy` in pixels; positive `dy` scrolls up (towards the page's top).
  virtual void scroll(float x, float y, float dx, float dy) = 0;
  /// `x11_keycode` is the evdev code plus 8, as X numbers keys.
  virtual void key(std::uint32_t x11_keycode, bool pressed, WebKeyModifiers modifiers) = 0;

  virtual void load(const std::string& url) = 0;
  virtual void go_back() = 0;
  virtual void go_forward() = 0;
  virtual void reload() = 0;
  /// A hidden view stops rendering.
  virtual void set_visible(bool visible) = 0;
  /// The focused view shows its caret and takes keys as the active page.
  virtual void set_focused(bool focused) = 0;
};

class BrowserEngine {
 public:
  virtual ~BrowserEngine() = default;
  /// Runs the helper's work when this process is one of the engine's helpers and gives its exit
  /// status (0 or more); a negative value for the main process.
  virtual Result<int> execute_process(std::span<char* const> argv) = 0;
  /// A new view that starts loading `options.url` at once.
  virtual Result<std::unique_ptr<WebView>> create_view(const WebViewOptions& options) = 0;
};

/// The engine as the process entry meets it: it tells helper processes from the main one and
/// loads nothing. The engine's helpers are programs of their own on this platform, so every
/// process is the main one; it makes no views.
std::shared_ptr<BrowserEngine> browser_engine(const std::string& runtime_folder);

/// The name of the logger the engine library writes to; the program makes it before loading.
inline constexpr const char* kWebEngineLoggerName = "platform::web_engine";

/// The file name of the engine library inside its folder.
inline constexpr const char* kWebEngineLibraryName = "libxr_web_engine.so";

/// The engine library in `folder`, loaded once per process and never unloaded; with the fake
/// backends, the fake engine. Fails with a display text when the library is missing, cannot be
/// loaded or was built for another interface.
Result<std::shared_ptr<BrowserEngine>> load_browser_engine(const std::string& folder);

/// What the engine library exports (C names, looked up with dlsym).
namespace web_engine_abi {
/// Bumped whenever BrowserEngine, WebView or their types change.
inline constexpr int kVersion = 2;
inline constexpr const char* kVersionSymbol = "xr_web_engine_abi_version";
inline constexpr const char* kCreateSymbol = "xr_web_engine_create";
using VersionFn = int (*)();
/// A new engine owned by the caller (delete through BrowserEngine's virtual destructor).
using CreateFn = BrowserEngine* (*)();
}  // namespace web_engine_abi

}  // namespace platform
