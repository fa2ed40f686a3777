#include "native_core/bridge/stream_sink.h"

#include <fmt/format.h>

#include <limits>

namespace native_core::bridge {

SinkCloser::~SinkCloser() { post_message(port_, close_stream_reply()); }

bool parse_port(std::string_view text, std::int64_t& port, std::string& error) {
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) {
    error =
        text.empty() ? "cannot parse integer from empty string" : "invalid digit found in string";
    return false;
  }
  // Accumulate towards the sign so that the smallest value fits.
  std::int64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') {
      error = "invalid digit found in string";
      return false;
    }
    const int d = c - '0';
    if (negative) {
      if (value < (std::numeric_limits<std::int64_t>::min() + d) / 10) {
        error = "number too small to fit in target type";
        return false;
      }
      value = value * 10 - d;
    } else {
      if (value > (std::numeric_limits<std::int64_t>::max() - d) / 10) {
        error = "number too large to fit in target type";
        return false;
      }
      value = value * 10 + d;
    }
  }
  port = value;
  return true;
}

}  // namespace native_core::bridge
