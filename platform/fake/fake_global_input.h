#pragma once
// A scripted desktop listener: a test queues events, which the listening thread hands out in
// order, or makes listening fail.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "platform/global_input.h"

namespace platform {

class FakeGlobalInput final : public GlobalInputListener {
 public:
  // Script.
  /// Queues one event for the listener, which takes it within its next wait.
  void push(const GlobalInputEvent& event);
  /// The next listen fails with this error.
  void fail_with(Error error);
  /// Whether a listen call is running now.
  bool listening() const;
  /// How many events the listener has handed out, and its handler has returned from, so far.
  int delivered() const;

  Result<void> listen(const Handler& handler, bool keys, bool buttons,
                      std::stop_token stop) override;

 private:
  mutable std::mutex mutex_;
  std::condition_variable_any wake_;
  std::deque<GlobalInputEvent> queued_;
  std::optional<Error> failure_;
  bool listening_ = false;
  int delivered_ = 0;
};

}  // namespace platform
