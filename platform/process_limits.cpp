#include "platform/process_limits.h"

#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

namespace platform {

Result<void> ignore_broken_pipe() {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  if (::sigaction(SIGPIPE, &action, nullptr) != 0) {
    return fail(ErrorKind::Failed, fmt::format("cannot ignore SIGPIPE: {}", std::strerror(errno)),
                errno);
  }
  return {};
}

Result<std::size_t> raise_descriptor_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
    return fail(ErrorKind::Failed,
                fmt::format("cannot read the descriptor limit: {}", std::strerror(errno)), errno);
  }
  if (limit.rlim_cur != limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
      return fail(ErrorKind::Failed,
                  fmt::format("cannot raise the descriptor limit: {}", std::strerror(errno)),
                  errno);
    }
  }
  return descriptor_limit();
}

std::size_t descriptor_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return static_cast<std::size_t>(-1);
  }
  return static_cast<std::size_t>(limit.rlim_cur);
}

}  // namespace platform
