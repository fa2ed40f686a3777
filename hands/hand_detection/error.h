#pragma once
// The error of every fallible operation of hand detection.

#include <string>
#include <system_error>

#include <tl/expected.hpp>

namespace hand_detection {

enum class HandDetectionErrorKind {
  Vision,   // the camera capture layer failed; `text` is its own
  Message,  // this library's own message
  Io,       // an operating-system I/O error
};

struct HandDetectionError {
  HandDetectionErrorKind kind = HandDetectionErrorKind::Message;
  std::string text;

  /// "vision: " + text, the text itself, or "I/O: " + text.
  std::string display() const;
  bool operator==(const HandDetectionError&) const = default;
};

template <class T>
using HandResult = tl::expected<T, HandDetectionError>;

tl::unexpected<HandDetectionError> vision_error(std::string text);
tl::unexpected<HandDetectionError> message_error(std::string text);
tl::unexpected<HandDetectionError> io_error(const std::error_code& code);

}  // namespace hand_detection
