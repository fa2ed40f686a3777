#pragma once
// Where a service pushes the items of one of the UI's streams: items, error events, and the end
// of the stream when the last copy is released. The bridge backs it with its stream sink; tests
// back it with a recorder.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace native_core::api::services {

template <class Item>
class EventSink {
 public:
  struct Target {
    std::function<bool(const Item&)> add;
    std::function<bool(std::string_view)> add_error;
  };

  /// A sink that goes nowhere.
  EventSink() = default;
  /// Copies share `target`; the stream ends when the last copy is gone and `target` with it.
  explicit EventSink(Target target) : target_(std::make_shared<const Target>(std::move(target))) {}

  /// Wraps anything with `add(item)` and `add_error(text)` (the bridge's stream sink).
  template <class Sink>
  static EventSink wrap(Sink sink) {
    auto shared = std::make_shared<Sink>(std::move(sink));
    return EventSink(Target{[shared](const Item& item) { return shared->add(item); },
                            [shared](std::string_view text) { return shared->add_error(text); }});
  }

  bool add(const Item& item) const { return target_ && target_->add && target_->add(item); }
  bool add_error(std::string_view text) const {
    return target_ && target_->add_error && target_->add_error(text);
  }
  bool valid() const { return target_ != nullptr; }

 private:
  std::shared_ptr<const Target> target_;
};

}  // namespace native_core::api::services
