#pragma once
// What the service tests share: a recording stream, a private temporary folder, an async runtime
// of a few threads, and waiting with a time limit.

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "native_core/api/services/event_sink.h"
#include "shared/test_support/eventually.h"
#include "shared/test_support/temp_folder.h"

namespace native_core::api::services::testing {

using ::test_support::eventually;

/// The UI's end of one stream: what arrived, and whether the stream has ended.
template <class Item>
class Recorder {
 public:
  /// A sink feeding this recorder; the stream ends when its last copy is gone.
  EventSink<Item> sink() {
    auto closer = std::shared_ptr<void>(nullptr, [state = state_](void*) {
      std::lock_guard lock(state->mutex);
      state->closed = true;
    });
    auto state = state_;
    return EventSink<Item>(typename EventSink<Item>::Target{[state, closer](const Item& item) {
                                                              std::lock_guard lock(state->mutex);
                                                              state->items.push_back(item);
                                                              return true;
                                                            },
                                                            [state, closer](std::string_view text) {
                                                              std::lock_guard lock(state->mutex);
                                                              state->errors.emplace_back(text);
                                                              return true;
                                                            }});
  }

  std::vector<Item> items() const {
    std::lock_guard lock(state_->mutex);
    return state_->items;
  }
  std::vector<std::string> errors() const {
    std::lock_guard lock(state_->mutex);
    return state_->errors;
  }
  bool closed() const {
    std::lock_guard lock(state_->mutex);
    return state_->closed;
  }
  std::size_t count(const Item& item) const {
    std::lock_guard lock(state_->mutex);
    std::size_t n = 0;
    for (const auto& i : state_->items) n += i == item ? 1 : 0;
    return n;
  }

 private:
  struct State {
    mutable std::mutex mutex;
    std::vector<Item> items;
    std::vector<std::string> errors;
    bool closed = false;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

using ::test_support::TempFolder;

/// An io_context run by `threads` threads until the runtime goes.
class Runtime {
 public:
  explicit Runtime(int threads = 2) : work_(boost::asio::make_work_guard(context_)) {
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { context_.run(); });
  }
  ~Runtime() {
    work_.reset();
    context_.stop();
  }
  boost::asio::io_context& context() { return context_; }
  boost::asio::any_io_executor executor() { return context_.get_executor(); }

 private:
  boost::asio::io_context context_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
  std::vector<std::jthread> threads_;
};

}  // namespace native_core::api::services::testing
