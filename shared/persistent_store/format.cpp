#include "shared/persistent_store/format.h"

#include <fmt/format.h>

#include "shared/common_kox/logging/logging.h"
#include "shared/persistent_store/log.h"

namespace persistent_store::format_detail {
namespace {}  // namespace

void log_serialize_failure(StorageFormat format, std::string_view name, std::string_view error) {
  if (format == StorageFormat::Json) {
    format_log()->error("failed to serialize {} to JSON\n\n{}", name, error);
  } else {
    format_log()->error("failed to serialize {} to pretty JSON\n\n{}", name, error);
  }
}

void log_decode_failure(std::string_view name, std::string_view error) {
  format_log()->error("failed to decode {} as UTF-8\n\n{}", name, error);
}

void log_parse_failure(StorageFormat format, std::string_view name, std::string_view error) {
  if (format == StorageFormat::Json) {
    format_log()->error("failed to parse {} as JSON\n\n{}", name, error);
  } else {
    format_log()->error("failed to parse {} as pretty JSON\n\n{}", name, error);
  }
}

std::string utf8_error(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    std::size_t len = 1;
    if (b0 >= 0x80) {
      if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
      } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
      } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
      } else {
        return fmt::format("invalid utf-8 sequence of 1 bytes from index {}", i);
      }
      for (std::size_t k = 1; k < len; ++k) {
        if (i + k >= bytes.size()) {
          return fmt::format("incomplete utf-8 byte sequence from index {}", i);
        }
        const auto b = static_cast<unsigned char>(bytes[i + k]);
        const bool second_ok = k != 1 || ((b0 != 0xE0 || b >= 0xA0) && (b0 != 0xED || b < 0xA0) &&
                                          (b0 != 0xF0 || b >= 0x90) && (b0 != 0xF4 || b < 0x90));
        if ((b & 0xC0) != 0x80 || !second_ok) {
          return fmt::format("invalid utf-8 sequence of {} bytes from index {}", k, i);
        }
      }
    }
    i += len;
  }
  return {};
}

}  // namespace persistent_store::format_detail
