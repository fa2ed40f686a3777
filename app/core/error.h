#pragma once
// The app's error shape for failures that have no record of their own: the platform's kinds to
// branch on, beside the text that is logged or shown.

#include <QString>

#include <utility>

#include <tl/expected.hpp>

#include "platform/error.h"

namespace app::core {

using ErrorKind = platform::ErrorKind;

struct Error {
  ErrorKind kind = ErrorKind::Failed;
  QString text;
  bool operator==(const Error&) const = default;
};

template <class T>
using Result = tl::expected<T, Error>;

/// An unexpected value of `kind` with `text`, for `return core::fail(...)`.
inline tl::unexpected<Error> fail(ErrorKind kind, QString text) {
  return tl::unexpected(Error{kind, std::move(text)});
}

/// A platform error as the app's: the same kind, its text.
inline Error from_platform(const platform::Error& error) {
  return {error.kind, QString::fromStdString(error.text)};
}

}  // namespace app::core
