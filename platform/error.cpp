#include "platform/error.h"

#include <cerrno>
#include <cstring>

namespace platform {

ErrorKind errno_kind(int code) {
  switch (code) {
    case ENOENT:
      return ErrorKind::NotFound;
    case EACCES:
    case EPERM:
      return ErrorKind::Refused;
    case EADDRINUSE:
    case EAGAIN:
      return ErrorKind::Busy;
    case ETIMEDOUT:
      return ErrorKind::Timeout;
    default:
      return ErrorKind::Failed;
  }
}

tl::unexpected<Error> fail_errno(int code) {
  return fail(errno_kind(code), std::strerror(code), code);
}

}  // namespace platform
