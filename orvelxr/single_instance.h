#pragma once
// One orvelxr per user: the first process holds a lock file and a private socket beside it in
// the runtime folder; a later process sends its launch arguments over that socket and ends.
// Both are done before Qt starts, so a second launch never opens a window.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <tl/expected.hpp>

#include "platform/error.h"
#include "platform/local_socket.h"

namespace orvelxr {

inline constexpr std::string_view kInstanceLockName = "orvelxr.instance.lock";
inline constexpr std::string_view kInstanceSocketName = "orvelxr.instance.sock";
/// The most bytes one launch may forward.
inline constexpr std::size_t kMaxForwardedBytes = 64 * 1024;

struct InstancePaths {
  std::string lock;
  std::string socket;
};

/// The lock and socket paths in the user's runtime folder.
platform::Result<InstancePaths> instance_paths();

/// The first instance's hold on the lock and its socket; both go with the object.
class InstanceLock {
 public:
  /// Receives one forwarded launch: its arguments, in order, without the program path.
  using ArgumentsHandler = std::function<void(std::vector<std::string>)>;

  /// Takes the lock and opens the socket. nullopt when another process holds the lock; an error
  /// when the folder or the socket cannot be used.
  static platform::Result<std::optional<std::unique_ptr<InstanceLock>>> acquire(
      const InstancePaths& paths);

  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  /// Serves later launches on a thread of its own; `handler` runs there, once per launch whose
  /// sender runs as this user.
  void serve(ArgumentsHandler handler);

 private:
  InstanceLock(int lock_fd, platform::LocalListener listener);
  // A launch whose arguments are coming in.
  struct PendingLaunch {
    platform::LocalSocket socket;
    std::chrono::steady_clock::time_point deadline;
    std::string bytes;
  };
  void accept_launches(const std::stop_token& stop);
  /// Reads what `launch` has sent; true once it is done with (answered, failed or too long).
  bool receive_launch(PendingLaunch& launch);

  int lock_fd_;
  platform::LocalListener listener_;
  ArgumentsHandler handler_;
  std::jthread server_;
};

/// Hands `arguments` to the running instance, trying for at most `wait` while it is still
/// starting; succeeds once it has acknowledged them.
platform::Result<void> forward_arguments(const InstancePaths& paths,
                                         const std::vector<std::string>& arguments,
                                         std::chrono::milliseconds wait);

/// Valid UTF-8 as it is; anything else becomes "".
std::string utf8_or_empty(std::string text);

}  // namespace orvelxr
