#pragma once
// A browser engine in memory: each view records the calls it gets as short lines of text, starts
// with a solid-colour frame of its size, and paints or reports what a test hands it.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/browser_engine.h"

namespace platform {

/// What a fake view has been asked and what it will hand out next.
struct FakeWebViewRecord {
  WebViewOptions options;
  /// "move 10 20", "press left 10 20", "release right 1 2", "scroll 3 4 0 40",
  /// "key 38 down", "key 27 up shift+control", "load URL", "back", "forward", "reload".
  std::vector<std::string> calls;
  bool visible = true;
  bool focused = false;
  bool destroyed = false;
  std::optional<WebViewFrame> frame;
  std::vector<WebViewEvent> events;
  /// What the view was asked to call when a frame or an event waits.
  std::function<void()> notify;
};

class FakeBrowserEngine final : public BrowserEngine {
 public:
  /// The colour every new view's first frame has, B, G, R, A.
  static constexpr std::uint32_t kFirstFrameBgra = 0xffe0e0e0;

  /// Makes create_view fail with `error` (none: succeed again).
  void fail_with(std::optional<Error> error);
  /// Every view made so far, oldest first; the records stay after a view is destroyed.
  std::vector<std::shared_ptr<FakeWebViewRecord>> views() const;

  Result<int> execute_process(std::span<char* const>) override { return -1; }
  Result<std::unique_ptr<WebView>> create_view(const WebViewOptions& options) override;

  /// A frame of one colour, B, G, R, A packed as 0xAARRGGBB.
  static WebViewFrame solid_frame(std::uint32_t width, std::uint32_t height, std::uint32_t argb);

 private:
  mutable std::mutex mutex_;
  std::optional<Error> failure_;
  std::vector<std::shared_ptr<FakeWebViewRecord>> views_;
};

}  // namespace platform
