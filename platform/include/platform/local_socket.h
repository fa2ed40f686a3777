#pragma once
// Local (Unix) stream sockets: a listener only this user may reach, connections to one, and the
// peer's credentials, which every side checks before it reads a byte.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/error.h"

namespace platform {

/// An owned socket descriptor, closed with the object.
class LocalSocket {
 public:
  LocalSocket() = default;
  explicit LocalSocket(int fd) : fd_(fd) {}
  LocalSocket(LocalSocket&& other) noexcept;
  LocalSocket& operator=(LocalSocket&& other) noexcept;
  LocalSocket(const LocalSocket&) = delete;
  LocalSocket& operator=(const LocalSocket&) = delete;
  ~LocalSocket();

  int fd() const { return fd_; }
  /// Gives up the descriptor; the caller closes it.
  int release();

 private:
  int fd_ = -1;
};

/// Who runs the program at the other end of a connected socket.
struct PeerCredentials {
  uid_t user_id = 0;
  pid_t process_id = 0;
};

/// The credentials the system recorded for the peer of `fd` (SO_PEERCRED).
Result<PeerCredentials> peer_credentials(int fd);

/// True when the peer of `fd` runs as `user_id`; false also when the system cannot tell.
bool peer_runs_as(int fd, uid_t user_id);

/// Connects to the socket at `path` without blocking: a server whose queue is full fails with
/// EAGAIN as the code instead of waiting. The errno of a failure is the error's code.
Result<LocalSocket> connect_local(const std::string& path);

/// A listening socket at `path`, mode 0600. The path must be free. Its file is removed with the
/// object.
class LocalListener {
 public:
  static Result<LocalListener> open(const std::string& path, int backlog);

  LocalListener() = default;
  LocalListener(LocalListener&& other) noexcept;
  LocalListener& operator=(LocalListener&&) = delete;
  LocalListener(const LocalListener&) = delete;
  ~LocalListener();

  int fd() const { return socket_.fd(); }
  /// Gives up the descriptor and the file; the caller closes and removes them.
  int release();
  /// One waiting connection, within `wait`; Timeout when none came (or it went away meanwhile).
  Result<LocalSocket> accept(std::chrono::milliseconds wait) const;

 private:
  LocalSocket socket_;
  std::string path_;
};

}  // namespace platform
