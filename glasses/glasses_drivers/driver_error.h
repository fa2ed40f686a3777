#pragma once
// The error of every glasses-driver operation, with its display texts.

#include <string>
#include <system_error>
#include <variant>

#include <tl/expected.hpp>

#include "glasses/glasses_drivers/hid_api_error.h"
#include "platform/error.h"

namespace glasses_drivers {

namespace driver_error {
/// An operating-system I/O failure: its kind and its system text ("Connection refused").
struct IoError {
  platform::ErrorKind kind = platform::ErrorKind::Failed;
  std::string message;
  bool operator==(const IoError&) const = default;
};
/// A failure of the HID layer, of the layer's own kind.
struct HidError {
  hidapi_wrapper::HidApiError error;
  hidapi_wrapper::HidApiError::Kind kind() const { return error.kind; }
  bool operator==(const HidError&) const = default;
};
struct NotFound {
  bool operator==(const NotFound&) const = default;
};
struct NotImplemented {
  bool operator==(const NotImplemented&) const = default;
};
struct NotSupported {
  bool operator==(const NotSupported&) const = default;
};
/// No packet within the driver's waiting time; the bridge reads again.
struct PacketTimeout {
  bool operator==(const PacketTimeout&) const = default;
};
/// A fixed text.
struct Other {
  std::string text;
  bool operator==(const Other&) const = default;
};
/// A composed text.
struct OtherString {
  std::string text;
  bool operator==(const OtherString&) const = default;
};
}  // namespace driver_error

/// A driver failure.
struct DriverError
    : std::variant<driver_error::IoError, driver_error::HidError, driver_error::NotFound,
                   driver_error::NotImplemented, driver_error::NotSupported,
                   driver_error::PacketTimeout, driver_error::Other, driver_error::OtherString> {
  using variant::variant;

  template <class Kind>
  bool is() const {
    return std::holds_alternative<Kind>(*this);
  }

  static DriverError io(const std::error_code& code) {
    const bool system =
        code.category() == std::system_category() || code.category() == std::generic_category();
    return driver_error::IoError{
        system ? platform::errno_kind(code.value()) : platform::ErrorKind::Failed, code.message()};
  }
  static DriverError io(const platform::Error& error) {
    return driver_error::IoError{error.kind, error.text};
  }
  /// A failure the driver found itself ("Connection closed").
  static DriverError io(std::string message) {
    return driver_error::IoError{platform::ErrorKind::Failed, std::move(message)};
  }
  static DriverError hid(hidapi_wrapper::HidApiError error) {
    return driver_error::HidError{std::move(error)};
  }

  /// "I/O error: ...", the HID error's own text, "Glasses not found", ...
  std::string display() const;
  /// The variant name, with its payload in parentheses where there is one.
  std::string debug() const;
};

template <class T>
using DriverResult = tl::expected<T, DriverError>;

}  // namespace glasses_drivers
