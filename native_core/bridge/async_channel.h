#pragma once
// Two small channels between tasks of the async runtime and plain threads: a bounded queue whose
// sender awaits room (and learns at once when the receiver has gone), and a one-shot reply slot
// whose receiver awaits the value (or learns that the slot was dropped without one).

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/post.hpp>

namespace native_core::bridge {

namespace detail {

// Wraps a completion handler so that it can sit in a std::function and be completed on its own
// executor with one value.
template <class Value, class Handler>
std::function<void(Value)> completion(Handler&& handler) {
  auto shared = std::make_shared<std::decay_t<Handler>>(std::forward<Handler>(handler));
  return [shared](Value value) {
    auto executor = boost::asio::get_associated_executor(*shared);
    boost::asio::post(executor, [shared, value = std::move(value)]() mutable {
      std::move (*shared)(std::move(value));
    });
  };
}

}  // namespace detail

/// A bounded first-in first-out queue from tasks to one consuming thread.
template <class T>
class AsyncBoundedQueue {
 public:
  explicit AsyncBoundedQueue(std::size_t capacity) : capacity_(capacity == 0 ? 1 : capacity) {}

  /// Completes with true once the item is queued, or with false (the item dropped) when the
  /// queue is closed, at once or while waiting for room.
  template <class Token>
  auto async_send(T item, Token&& token) {
    return boost::asio::async_initiate<Token, void(bool)>(
        [this](auto handler, T item) {
          auto complete = detail::completion<bool>(std::move(handler));
          std::unique_lock lock(mutex_);
          if (closed_) {
            lock.unlock();
            complete(false);
            return;
          }
          if (items_.size() < capacity_ && senders_.empty()) {
            items_.push_back(std::move(item));
            lock.unlock();
            ready_.notify_one();
            complete(true);
            return;
          }
          senders_.push_back({std::move(item), std::move(complete)});
        },
        token, std::move(item));
  }

  /// The next item, waiting at most `timeout`; none on time-out, or once closed and drained.
  std::optional<T> receive(std::chrono::milliseconds timeout) {
    std::function<void(bool)> admitted;
    std::optional<T> item;
    {
      std::unique_lock lock(mutex_);
      if (!ready_.wait_for(lock, timeout, [&] { return !items_.empty() || closed_; })) {
        return std::nullopt;
      }
      if (items_.empty()) return std::nullopt;
      item = std::move(items_.front());
      items_.pop_front();
      if (!senders_.empty()) {
        items_.push_back(std::move(senders_.front().item));
        admitted = std::move(senders_.front().complete);
        senders_.pop_front();
      }
    }
    if (admitted) admitted(true);
    return item;
  }

  /// Refuses every later send and every waiting one; queued items can still be received.
  void close() {
    std::deque<Waiting> refused;
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
      refused.swap(senders_);
    }
    ready_.notify_all();
    for (auto& waiting : refused) waiting.complete(false);
  }

  bool closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
  }

  /// Items queued and senders waiting for room.
  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return items_.size() + senders_.size();
  }

 private:
  struct Waiting {
    T item;
    std::function<void(bool)> complete;
  };

  const std::size_t capacity_;
  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<T> items_;
  std::deque<Waiting> senders_;
  bool closed_ = false;
};

template <class T>
class ReplyWait;

/// The sending end of a one-shot reply: takes one value; dropped unused, it closes the slot.
template <class T>
class ReplySlot {
 public:
  ReplySlot(ReplySlot&& other) noexcept : state_(std::move(other.state_)) {}
  ReplySlot& operator=(ReplySlot&& other) noexcept {
    close();
    state_ = std::move(other.state_);
    return *this;
  }
  ReplySlot(const ReplySlot&) = delete;
  ~ReplySlot() { close(); }

  void send(T value) {
    if (auto state = std::exchange(state_, nullptr)) state->finish(std::move(value));
  }

 private:
  friend class ReplyWait<T>;
  struct State {
    std::mutex mutex;
    bool done = false;
    std::optional<T> value;
    std::function<void(std::optional<T>)> waiter;

    void finish(std::optional<T> result) {
      std::function<void(std::optional<T>)> waiting;
      {
        std::lock_guard lock(mutex);
        if (done) return;
        done = true;
        if (waiter) {
          waiting = std::move(waiter);
        } else {
          value = std::move(result);
          return;
        }
      }
      waiting(std::move(result));
    }
  };

  explicit ReplySlot(std::shared_ptr<State> state) : state_(std::move(state)) {}
  void close() {
    if (auto state = std::exchange(state_, nullptr)) state->finish(std::nullopt);
  }

  std::shared_ptr<State> state_;
};

/// The receiving end: completes with the value, or with none when the slot was dropped.
template <class T>
class ReplyWait {
 public:
  template <class Token>
  auto async_wait(Token&& token) {
    return boost::asio::async_initiate<Token, void(std::optional<T>)>(
        [state = state_](auto handler) {
          auto complete = detail::completion<std::optional<T>>(std::move(handler));
          std::optional<T> ready;
          {
            std::lock_guard lock(state->mutex);
            if (!state->done) {
              state->waiter = std::move(complete);
              return;
            }
            ready = std::move(state->value);
          }
          complete(std::move(ready));
        },
        token);
  }

  /// A connected pair of ends.
  static std::pair<ReplySlot<T>, ReplyWait<T>> make() {
    auto state = std::make_shared<typename ReplySlot<T>::State>();
    return {ReplySlot<T>(state), ReplyWait<T>(state)};
  }

 private:
  explicit ReplyWait(std::shared_ptr<typename ReplySlot<T>::State> state)
      : state_(std::move(state)) {}
  std::shared_ptr<typename ReplySlot<T>::State> state_;
};

}  // namespace native_core::bridge
