#include "hands/hand_detection/error.h"

namespace hand_detection {

std::string HandDetectionError::display() const {
  switch (kind) {
    case HandDetectionErrorKind::Vision:
      return "vision: " + text;
    case HandDetectionErrorKind::Io:
      return "I/O: " + text;
    case HandDetectionErrorKind::Message:
      break;
  }
  return text;
}

tl::unexpected<HandDetectionError> vision_error(std::string text) {
  return tl::unexpected(HandDetectionError{HandDetectionErrorKind::Vision, std::move(text)});
}

tl::unexpected<HandDetectionError> message_error(std::string text) {
  return tl::unexpected(HandDetectionError{HandDetectionErrorKind::Message, std::move(text)});
}

tl::unexpected<HandDetectionError> io_error(const std::error_code& code) {
  return tl::unexpected(HandDetectionError{HandDetectionErrorKind::Io, code.message()});
}

}  // namespace hand_detection
