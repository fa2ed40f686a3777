#include "platform/fake/fake_global_input.h"

#include <chrono>

namespace platform {
namespace {

bool is_key(const GlobalInputEvent& e) {
  return e.kind == GlobalInputEvent::Kind::KeyDown || e.kind == GlobalInputEvent::Kind::KeyUp;
}

}  // namespace

void FakeGlobalInput::push(const GlobalInputEvent& event) {
  {
    std::lock_guard lock(mutex_);
    queued_.push_back(event);
  }
  wake_.notify_all();
}

void FakeGlobalInput::fail_with(Error error) {
  std::lock_guard lock(mutex_);
  failure_ = std::move(error);
}

bool FakeGlobalInput::listening() const {
  std::lock_guard lock(mutex_);
  return listening_;
}

int FakeGlobalInput::delivered() const {
  std::lock_guard lock(mutex_);
  return delivered_;
}

Result<void> FakeGlobalInput::listen(const Handler& handler, bool keys, bool buttons,
                                     std::stop_token stop) {
  std::unique_lock lock(mutex_);
  if (failure_) {
    auto error = std::move(*failure_);
    failure_.reset();
    return tl::unexpected(std::move(error));
  }
  listening_ = true;
  while (!stop.stop_requested()) {
    wake_.wait_for(lock, stop, std::chrono::milliseconds(100), [&] { return !queued_.empty(); });
    while (!queued_.empty()) {
      const GlobalInputEvent event = queued_.front();
      queued_.pop_front();
      if (is_key(event) ? !keys : !buttons) continue;
      lock.unlock();
      handler(event);
      lock.lock();
      ++delivered_;
    }
  }
  listening_ = false;
  return {};
}

}  // namespace platform
