#pragma once
// A post function for tests: keeps every posted message by port, and can refuse ports.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "native_core/bridge/abi.h"

namespace native_core::bridge::testing {

class Inbox {
 public:
  // Never destroyed: late messages may still arrive while the test program exits.
  static Inbox& instance() {
    static auto* inbox = new Inbox();
    return *inbox;
  }

  static bool post(std::int64_t port, const BridgePostedMessage* message) {
    return instance().take(port, message);
  }

  /// The next message of `port` (its bytes), waiting at most `timeout`.
  std::optional<std::string> next(std::int64_t port,
                                  std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    std::unique_lock lock(mutex_);
    if (!cv_.wait_for(lock, timeout, [&] { return !messages_[port].empty(); })) return std::nullopt;
    std::string bytes = std::move(messages_[port].front());
    messages_[port].pop_front();
    return bytes;
  }

  std::size_t pending(std::int64_t port) {
    std::lock_guard lock(mutex_);
    return messages_[port].size();
  }

  void refuse(std::int64_t port) {
    std::lock_guard lock(mutex_);
    refused_.insert(port);
  }

  /// A port number no other test uses.
  std::int64_t new_port() {
    std::lock_guard lock(mutex_);
    return next_port_++;
  }

 private:
  bool take(std::int64_t port, const BridgePostedMessage* message) {
    std::string bytes(reinterpret_cast<const char*>(message->data),
                      static_cast<std::size_t>(message->length));
    {
      std::lock_guard lock(mutex_);
      if (refused_.contains(port)) return false;
      messages_[port].push_back(std::move(bytes));
    }
    // Accepted: the bytes are ours, so the finaliser runs once we have copied them.
    if (message->finalizer != nullptr) message->finalizer(nullptr, message->peer);
    cv_.notify_all();
    return true;
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  std::map<std::int64_t, std::deque<std::string>> messages_;
  std::set<std::int64_t> refused_;
  std::int64_t next_port_ = 1000;
};

}  // namespace native_core::bridge::testing
