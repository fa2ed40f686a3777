#pragma once
// One page of WPE WebKit rendered into shared-memory buffers. The WebView methods run on the
// caller's thread and hand their work to the engine thread; frames come back through a slot that
// holds only the newest one, and the page paints its next frame only after that one was taken.

#include <wpe/webkit.h>

#include <memory>

#include "platform/browser_engine.h"

namespace platform::wpe {

struct ViewState;

class WpeView final : public WebView {
 public:
  /// Runs on the engine thread.
  static std::unique_ptr<WpeView> create(WebKitWebContext* context, const WebViewOptions& options);
  ~WpeView() override;

  std::optional<WebViewFrame> take_frame() override;
  std::vector<WebViewEvent> take_events() override;
  void on_news(std::function<void()> notify) override;
  void pointer_move(float x, float y) override;
  void pointer_button(float x, float y, WebPointerButton button, bool pressed) override;
  void scroll(float x, float y, float dx, float dy) override;
  void key(std::uint32_t x11_keycode, bool pressed, WebKeyModifiers modifiers) override;
  void load(const std::string& url) override;
  void go_back() override;
  void go_forward() override;
  void reload() override;
  void set_visible(bool visible) override;
  void set_focused(bool focused) override;

  explicit WpeView(std::shared_ptr<ViewState> state);

 private:
  void set_activity(std::uint32_t flag, bool on);

  std::shared_ptr<ViewState> state_;
};

}  // namespace platform::wpe
