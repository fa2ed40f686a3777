#pragma once
// The one error shape of the platform layer: a kind that callers branch on and a text for logs
// and messages.

#include <string>

#include <tl/expected.hpp>

namespace platform {

enum class ErrorKind {
  NotSupported,  // this system or session has no such facility
  NotFound,      // the thing asked for does not exist (a window, a device, a file)
  Busy,          // another program holds it (a grab, a key combination, a device)
  Refused,       // access was denied
  Timeout,       // nothing came within the wait (a new image, a pad taken in)
  Canceled,      // the user backed out (a picker)
  Failed,        // the facility was there and the call failed
};

struct Error {
  ErrorKind kind = ErrorKind::Failed;
  std::string text;
  int code = 0;  // the system's own number for the failure when progress lines show it
};

template <class T>
using Result = tl::expected<T, Error>;

/// An unexpected value of `kind` with `text`, for `return platform::fail(...)`.
inline tl::unexpected<Error> fail(ErrorKind kind, std::string text, int code = 0) {
  return tl::unexpected(Error{kind, std::move(text), code});
}

/// The kind of a system error number: a missing file NotFound, a denial Refused, an address or
/// resource in use Busy, an expired wait Timeout, anything else Failed.
ErrorKind errno_kind(int code);

/// An unexpected value of the system error number `code`: its kind, the system's text
/// ("Connection refused") and the number.
tl::unexpected<Error> fail_errno(int code);

}  // namespace platform
