#pragma once
// A channel between threads: many senders, one receiver, bounded or unbounded. A send waits while
// a bounded channel is full (for at most a given time), a try_send never waits; receiving tries,
// or waits with a time-out. Each end learns when the other side is gone, and a value that could
// not be sent comes back to its sender. Values move through it; nothing else is shared. The
// receiver may ask to be told of each value as it arrives, so that a loop that waits on more
// than this channel can sleep until there is something to take.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include <tl/expected.hpp>

namespace common_kox {

/// Why a value could not be sent.
enum class SendFailure { Full, Disconnected, TimedOut };
/// Why nothing was received: nothing yet, or every sender is gone and nothing is left.
enum class RecvFailure { Empty, Disconnected };

/// A refused send: why (its kind) and the value, handed back.
template <class T>
struct SendError {
  SendFailure kind;
  T value;
};

namespace channel_detail {

inline constexpr auto kForever = std::chrono::steady_clock::duration::max();

// Waits on `cv` until `ready` holds or `limit` has passed; kForever waits without a deadline,
// which `wait_for` would overflow.
template <class Ready>
bool wait(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
          std::chrono::steady_clock::duration limit, Ready ready) {
  if (limit == kForever) {
    cv.wait(lock, ready);
    return true;
  }
  return cv.wait_for(lock, limit, ready);
}

template <class T>
struct State {
  explicit State(std::size_t cap) : capacity(cap) {}
  bool full() const { return capacity != 0 && items.size() >= capacity; }

  std::mutex mutex;
  std::condition_variable not_full;
  std::condition_variable not_empty;
  std::deque<T> items;
  std::size_t capacity;  // 0: unbounded
  std::size_t senders = 1;
  bool receiver_alive = true;
  std::shared_ptr<const std::function<void()>> on_arrival;  // called after each value is queued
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
  tl::expected<void, SendError<T>> send(
      T value, std::chrono::steady_clock::duration limit = channel_detail::kForever) const {
    if (!state_) return refuse(SendFailure::Disconnected, std::move(value));
    std::unique_lock lock(state_->mutex);
    const auto room = [&] { return !state_->receiver_alive || !state_->full(); };
    if (!channel_detail::wait(state_->not_full, lock, limit, room)) {
      return refuse(SendFailure::TimedOut, std::move(value));
    }
    return push(lock, std::move(value));
  }

  /// Never waits: a full channel refuses the value.
  tl::expected<void, SendError<T>> try_send(T value) const {
    if (!state_) return refuse(SendFailure::Disconnected, std::move(value));
    std::unique_lock lock(state_->mutex);
    if (state_->receiver_alive && state_->full())
      return refuse(SendFailure::Full, std::move(value));
    return push(lock, std::move(value));
  }

  /// Whether the receiving end is gone (or this end holds no channel).
  bool is_closed() const {
    if (!state_) return true;
    std::lock_guard lock(state_->mutex);
    return !state_->receiver_alive;
  }

  /// Values sent and not yet received.
  std::size_t len() const {
    if (!state_) return 0;
    std::lock_guard lock(state_->mutex);
    return state_->items.size();
  }

 private:
  static tl::unexpected<SendError<T>> refuse(SendFailure kind, T value) {
    return tl::unexpected(SendError<T>{kind, std::move(value)});
  }

  tl::expected<void, SendError<T>> push(std::unique_lock<std::mutex>& lock, T value) const {
    if (!state_->receiver_alive) return refuse(SendFailure::Disconnected, std::move(value));
    state_->items.push_back(std::move(value));
    const auto on_arrival = state_->on_arrival;
    lock.unlock();
    state_->not_empty.notify_one();
    if (on_arrival) (*on_arrival)();
    return {};
  }

  std::shared_ptr<channel_detail::State<T>> state_;
};

/// The receiving end; one per channel. Dropping it closes the channel for the senders.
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

  /// Drops this end: queued values are released and every later send fails.
  void reset() {
    if (!state_) return;
    std::deque<T> dropped;  // destroyed outside the lock
    {
      std::lock_guard lock(state_->mutex);
      state_->receiver_alive = false;
      dropped.swap(state_->items);
    }
    state_->not_full.notify_all();
    state_.reset();
  }

  /// The oldest value without waiting. Values sent before the last sender went are still given
  /// out; then the channel reports itself disconnected.
  tl::expected<T, RecvFailure> try_receive() const {
    if (!state_) return tl::unexpected(RecvFailure::Disconnected);
    std::unique_lock lock(state_->mutex);
    return pop(lock);
  }

  /// The oldest value, waiting at most `limit`; `Empty` on time-out.
  tl::expected<T, RecvFailure> receive_for(std::chrono::steady_clock::duration limit) const {
    if (!state_) return tl::unexpected(RecvFailure::Disconnected);
    std::unique_lock lock(state_->mutex);
    channel_detail::wait(state_->not_empty, lock, limit,
                         [&] { return !state_->items.empty() || state_->senders == 0; });
    return pop(lock);
  }

  /// Values sent and not yet received.
  std::size_t len() const {
    if (!state_) return 0;
    std::lock_guard lock(state_->mutex);
    return state_->items.size();
  }

  /// Calls `callback` on the sending thread after each value is queued, outside the channel's
  /// lock; an empty callback stops the calls. Values already queued call nothing.
  void on_arrival(std::function<void()> callback) const {
    if (!state_) return;
    auto shared =
        callback ? std::make_shared<const std::function<void()>>(std::move(callback)) : nullptr;
    std::lock_guard lock(state_->mutex);
    state_->on_arrival = std::move(shared);
  }

 private:
  tl::expected<T, RecvFailure> pop(std::unique_lock<std::mutex>& lock) const {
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

/// A new channel holding at most `capacity` values; 0 makes it unbounded.
template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel(std::size_t capacity) {
  auto state = std::make_shared<channel_detail::State<T>>(capacity);
  return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace common_kox
