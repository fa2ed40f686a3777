#pragma once
// The error of a bridged call as the app's services see it.

#include <string>

#include <QCoro/QCoroTask>
#include <tl/expected.hpp>

namespace app::services::native {

enum class NativeErrorKind {
  /// A call before the bridge was initialised, or a second initialisation.
  State,
  /// The library could not be found, loaded or bound, or is out of step with the app.
  Load,
  /// The native function failed with an error text.
  Call,
  /// An app-mover function failed with its plain text.
  Text,
  /// The native function panicked; only that call fails.
  Panic,
  /// The reply did not decode (or came for a call that has no error form).
  Decode,
};

/// A failed bridged call: what kind of failure, and the text to log or show.
struct NativeError {
  NativeErrorKind kind = NativeErrorKind::Call;
  std::string text;

  /// "NativeCallError(text)", "NativePanicError(text)", or the text alone.
  std::string display() const;
  bool operator==(const NativeError&) const = default;
};

template <class T>
using NativeResult = tl::expected<T, NativeError>;

/// An asynchronous bridged call; it completes on the UI's event loop.
template <class T>
using NativeTask = QCoro::Task<NativeResult<T>>;

inline std::string NativeError::display() const {
  switch (kind) {
    case NativeErrorKind::Call:
      return "NativeCallError(" + text + ")";
    case NativeErrorKind::Panic:
      return "NativePanicError(" + text + ")";
    default:
      return text;
  }
}

}  // namespace app::services::native
