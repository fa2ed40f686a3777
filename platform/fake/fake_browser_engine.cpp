#include "platform/fake/fake_browser_engine.h"

#include <cmath>
#include <utility>

#include <fmt/format.h>

namespace platform {
namespace {

const char* button_name(WebPointerButton button) {
  switch (button) {
    case WebPointerButton::Left:
      return "left";
    case WebPointerButton::Right:
      return "right";
    case WebPointerButton::Middle:
      return "middle";
  }
  return "?";
}

std::string modifier_names(WebKeyModifiers m) {
  std::string out;
  const auto add = [&](bool on, const char* name) {
    if (!on) return;
    if (!out.empty()) out += '+';
    out += name;
  };
  add(m.shift, "shift");
  add(m.control, "control");
  add(m.alt, "alt");
  add(m.super, "super");
  return out;
}

// Whole pixels keep the recorded lines short; the engine gets fractions.
long whole(float v) { return std::lround(v); }

class FakeWebView final : public WebView {
 public:
  explicit FakeWebView(std::shared_ptr<FakeWebViewRecord> record) : record_(std::move(record)) {}
  ~FakeWebView() override { record_->destroyed = true; }

  std::optional<WebViewFrame> take_frame() override { return std::exchange(record_->frame, {}); }
  std::vector<WebViewEvent> take_events() override { return std::exchange(record_->events, {}); }
  void on_news(std::function<void()> notify) override { record_->notify = std::move(notify); }

  void pointer_move(float x, float y) override { call("move {} {}", whole(x), whole(y)); }
  void pointer_button(float x, float y, WebPointerButton button, bool pressed) override {
    call("{} {} {} {}", pressed ? "press" : "release", button_name(button), whole(x), whole(y));
  }
  void scroll(float x, float y, float dx, float dy) override {
    call("scroll {} {} {} {}", whole(x), whole(y), whole(dx), whole(dy));
  }
  void key(std::uint32_t x11_keycode, bool pressed, WebKeyModifiers modifiers) override {
    const std::string mods = modifier_names(modifiers);
    call("key {} {}{}{}", x11_keycode, pressed ? "down" : "up", mods.empty() ? "" : " ", mods);
  }
  void load(const std::string& url) override { call("load {}", url); }
  void go_back() override { call("back"); }
  void go_forward() override { call("forward"); }
  void reload() override { call("reload"); }
  void set_visible(bool visible) override { record_->visible = visible; }
  void set_focused(bool focused) override { record_->focused = focused; }

 private:
  template <class... Args>
  void call(fmt::format_string<Args...> format, Args&&... args) {
    record_->calls.push_back(fmt::format(format, std::forward<Args>(args)...));
  }

  std::shared_ptr<FakeWebViewRecord> record_;
};

}  // namespace

void FakeBrowserEngine::fail_with(std::optional<Error> error) {
  std::lock_guard lock(mutex_);
  failure_ = std::move(error);
}

std::vector<std::shared_ptr<FakeWebViewRecord>> FakeBrowserEngine::views() const {
  std::lock_guard lock(mutex_);
  return views_;
}

Result<std::unique_ptr<WebView>> FakeBrowserEngine::create_view(const WebViewOptions& options) {
  std::lock_guard lock(mutex_);
  if (failure_) return tl::unexpected(*failure_);
  auto record = std::make_shared<FakeWebViewRecord>();
  record->options = options;
  record->frame = solid_frame(options.width, options.height, kFirstFrameBgra);
  record->events.push_back(web_event::AddressChanged{options.url});
  views_.push_back(record);
  return std::make_unique<FakeWebView>(std::move(record));
}

WebViewFrame FakeBrowserEngine::solid_frame(std::uint32_t width, std::uint32_t height,
                                            std::uint32_t argb) {
  WebViewFrame frame{width, height, {}};
  frame.bgra.resize(std::size_t{width} * height * 4);
  for (std::size_t i = 0; i < frame.bgra.size(); i += 4) {
    frame.bgra[i] = static_cast<std::uint8_t>(argb);
    frame.bgra[i + 1] = static_cast<std::uint8_t>(argb >> 8);
    frame.bgra[i + 2] = static_cast<std::uint8_t>(argb >> 16);
    frame.bgra[i + 3] = static_cast<std::uint8_t>(argb >> 24);
  }
  return frame;
}

}  // namespace platform
