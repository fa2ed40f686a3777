#pragma once
// A bounded channel between threads: many senders, one receiver. A send waits while the channel
// holds its capacity (for at most a given time), an offer never waits, and each end learns when
// the other side is gone. Values move through it; nothing else is shared.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include <tl/expected.hpp>

namespace ar_bridge {

/// Why a value could not be sent; the value comes back with it.
enum class SendFailure { Full, Disconnected, TimedOut };
/// Why nothing was received.
enum class RecvFailure { Empty, Disconnected };

template <class T>
struct SendError {
  SendFailure reason;
  T value;
};

namespace channel_detail {
template <class T>
struct State {
  explicit State(std::size_t cap) : capacity(cap == 0 ? 1 : cap) {}
  std::mutex mutex;
  std::condition_variable not_full;
  std::condition_variable not_empty;
  std::deque<T> items;
  std::size_t capacity;
  std::size_t senders = 1;
  bool receiver_alive = true;
};
}  // namespace channel_detail

/// The sending end; copies are further senders of the same channel.
template <class T>
class Sender {
 public:
  Sender() = default;
  explicit Sender(std::shared_ptr<channel_detail::State<T>> state) : state_(std::move(state)) {}
  Sender(const Sender& other) : state_(other.state_) {
    if (state_) {
      std::lock_guard lock(state_->mutex);
      ++state_->senders;
    }
  }
  Sender(Sender&&) noexcept = default;
  Sender& operator=(Sender other) noexcept {
    std::swap(state_, other.state_);
    return *this;
  }
  ~Sender() { reset(); }

  /// Drops this end; the receiver sees the channel closed once every sender is gone.
  void reset() {
    if (!state_) return;
    {
      std::lock_guard lock(state_->mutex);
      --state_->senders;
    }
    state_->not_empty.notify_all();
    state_.reset();
  }

  /// Waits while the channel is full, at most `limit`.
  tl::expected<void, SendError<T>> send(T value, std::chrono::steady_clock::duration limit =
                                                     std::chrono::steady_clock::duration::max()) {
    if (!state_) return tl::unexpected(SendError<T>{SendFailure::Disconnected, std::move(value)});
    std::unique_lock lock(state_->mutex);
    const auto room = [&] {
      return !state_->receiver_alive || state_->items.size() < state_->capacity;
    };
    if (limit == std::chrono::steady_clock::duration::max()) {
      state_->not_full.wait(lock, room);
    } else if (!state_->not_full.wait_for(lock, limit, room)) {
      return tl::unexpected(SendError<T>{SendFailure::TimedOut, std::move(value)});
    }
    return push(lock, std::move(value));
  }

  /// Never waits: a full channel refuses the value.
  tl::expected<void, SendError<T>> try_send(T value) {
    if (!state_) return tl::unexpected(SendError<T>{SendFailure::Disconnected, std::move(value)});
    std::unique_lock lock(state_->mutex);
    if (state_->receiver_alive && state_->items.size() >= state_->capacity) {
      return tl::unexpected(SendError<T>{SendFailure::Full, std::move(value)});
    }
    return push(lock, std::move(value));
  }

  /// Values sent and not yet received.
  std::size_t len() const {
    if (!state_) return 0;
    std::lock_guard lock(state_->mutex);
    return state_->items.size();
  }

 private:
  tl::expected<void, SendError<T>> push(std::unique_lock<std::mutex>& lock, T value) {
    if (!state_->receiver_alive) {
      return tl::unexpected(SendError<T>{SendFailure::Disconnected, std::move(value)});
    }
    state_->items.push_back(std::move(value));
    lock.unlock();
    state_->not_empty.notify_one();
    return {};
  }

  std::shared_ptr<channel_detail::State<T>> state_;
};

/// The receiving end; one per channel.
template <class T>
class Receiver {
 public:
  Receiver() = default;
  explicit Receiver(std::shared_ptr<channel_detail::State<T>> state) : state_(std::move(state)) {}
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver other) noexcept {
    std::swap(state_, other.state_);
    return *this;
  }
  Receiver(const Receiver&) = delete;
  ~Receiver() { reset(); }

  /// Drops this end: queued values are discarded and every later send fails.
  void reset() {
    if (!state_) return;
    {
      std::lock_guard lock(state_->mutex);
      state_->receiver_alive = false;
      state_->items.clear();
    }
    state_->not_full.notify_all();
    state_.reset();
  }

  /// The next value without waiting. Values sent before the last sender went are still given
  /// out; then the channel reports itself closed.
  tl::expected<T, RecvFailure> try_recv() {
    if (!state_) return tl::unexpected(RecvFailure::Disconnected);
    std::unique_lock lock(state_->mutex);
    return pop(lock);
  }

  /// The next value, waiting at most `limit`; `Empty` on time-out.
  tl::expected<T, RecvFailure> recv_timeout(std::chrono::steady_clock::duration limit) {
    if (!state_) return tl::unexpected(RecvFailure::Disconnected);
    std::unique_lock lock(state_->mutex);
    state_->not_empty.wait_for(lock, limit,
                               [&] { return !state_->items.empty() || state_->senders == 0; });
    return pop(lock);
  }

  std::size_t len() const {
    if (!state_) return 0;
    std::lock_guard lock(state_->mutex);
    return state_->items.size();
  }

 private:
  tl::expected<T, RecvFailure> pop(std::unique_lock<std::mutex>& lock) {
    if (state_->items.empty()) {
      return tl::unexpected(state_->senders == 0 ? RecvFailure::Disconnected : RecvFailure::Empty);
    }
    T value = std::move(state_->items.front());
    state_->items.pop_front();
    lock.unlock();
    state_->not_full.notify_one();
    return value;
  }

  std::shared_ptr<channel_detail::State<T>> state_;
};

/// A new channel holding at most `capacity` values (at least one).
template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel(std::size_t capacity) {
  auto state = std::make_shared<channel_detail::State<T>>(capacity);
  return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace ar_bridge
