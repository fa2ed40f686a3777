#pragma once
// Channel<T>: hands values from one thread to another. Bounded (a full channel refuses, it never
// blocks the sender) or unbounded; receiving tries, or waits with a time-out. Each end notices
// when the other end went away: a sender whose receiver was dropped stops producing, a receiver
// whose senders were all dropped stops waiting.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace common_kox {

enum class SendResult { Sent, Full, Closed };

template <class T>
class ChannelState {
 public:
  explicit ChannelState(std::size_t capacity) : capacity_(capacity) {}

  SendResult try_send(T value) {
    {
      std::lock_guard lock(mutex_);
      if (!receiver_alive_) return SendResult::Closed;
      if (capacity_ != 0 && queue_.size() >= capacity_) return SendResult::Full;
      queue_.push_back(std::move(value));
    }
    ready_.notify_one();
    return SendResult::Sent;
  }
  std::optional<T> try_receive() {
    std::lock_guard lock(mutex_);
    return pop();
  }
  /// The oldest value, waiting at most `timeout`; none on time-out or when no sender is left.
  std::optional<T> receive_for(std::chrono::steady_clock::duration timeout) {
    std::unique_lock lock(mutex_);
    ready_.wait_for(lock, timeout, [&] { return !queue_.empty() || senders_ == 0; });
    return pop();
  }
  /// True once every sender is gone and nothing is left to receive.
  bool disconnected() const {
    std::lock_guard lock(mutex_);
    return senders_ == 0 && queue_.empty();
  }
  bool receiver_alive() const {
    std::lock_guard lock(mutex_);
    return receiver_alive_;
  }
  void add_sender() {
    std::lock_guard lock(mutex_);
    ++senders_;
  }
  void drop_sender() {
    {
      std::lock_guard lock(mutex_);
      --senders_;
    }
    ready_.notify_all();
  }
  void drop_receiver() {
    std::deque<T> dropped;  // released outside the lock
    std::lock_guard lock(mutex_);
    receiver_alive_ = false;
    dropped.swap(queue_);
  }

 private:
  std::optional<T> pop() {
    if (queue_.empty()) return std::nullopt;
    T v = std::move(queue_.front());
    queue_.pop_front();
    return v;
  }

  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<T> queue_;
  std::size_t capacity_;
  std::size_t senders_ = 1;
  bool receiver_alive_ = true;
};

/// The sending end; copies are further senders.
template <class T>
class Sender {
 public:
  Sender() = default;
  explicit Sender(std::shared_ptr<ChannelState<T>> s) : state_(std::move(s)) {}
  Sender(const Sender& o) : state_(o.state_) {
    if (state_) state_->add_sender();
  }
  Sender(Sender&& o) noexcept : state_(std::move(o.state_)) {}
  Sender& operator=(Sender o) noexcept {
    std::swap(state_, o.state_);
    return *this;
  }
  ~Sender() {
    if (state_) state_->drop_sender();
  }
  SendResult try_send(T value) const {
    return state_ ? state_->try_send(std::move(value)) : SendResult::Closed;
  }
  /// Whether the receiving end is gone.
  bool is_closed() const { return !state_ || !state_->receiver_alive(); }

 private:
  std::shared_ptr<ChannelState<T>> state_;
};

/// The receiving end; dropping it closes the channel for the senders.
template <class T>
class Receiver {
 public:
  Receiver() = default;
  explicit Receiver(std::shared_ptr<ChannelState<T>> s) : state_(std::move(s)) {}
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&& o) noexcept {
    if (this != &o) {
      reset();
      state_ = std::move(o.state_);
    }
    return *this;
  }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() { reset(); }

  std::optional<T> try_receive() const { return state_ ? state_->try_receive() : std::nullopt; }
  std::optional<T> receive_for(std::chrono::steady_clock::duration timeout) const {
    return state_ ? state_->receive_for(timeout) : std::nullopt;
  }
  /// True once every sender is gone and nothing is left to receive.
  bool disconnected() const { return !state_ || state_->disconnected(); }

 private:
  void reset() {
    if (state_) state_->drop_receiver();
    state_.reset();
  }
  std::shared_ptr<ChannelState<T>> state_;
};

/// A channel holding at most `capacity` values; 0 makes it unbounded.
template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel(std::size_t capacity) {
  auto state = std::make_shared<ChannelState<T>>(capacity);
  return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace common_kox
