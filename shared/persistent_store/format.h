#pragma once
// How a persisted value becomes the text of its file and back, and the error of every
// persistence operation.

#include <cstdint>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "shared/common_kox/json/json.h"

namespace persistent_store {

/// Encoding of a resource's file: compact JSON or JSON indented by two spaces.
enum class StorageFormat : std::uint8_t { Json, JsonPretty };

/// A failed persistence operation; `text` is the display text of the carried error.
struct StoreError {
  /// `Unreadable`: something other than a settings file is at the path (a folder excepted): a
  /// FIFO, a device, or a file larger than any settings file.
  enum class Kind { Filesystem, Unreadable, Encoding, JsonDeserialization, JsonSerialization };
  Kind kind;
  std::string text;

  /// True when the file is to be set aside and replaced by the default: its content is
  /// unusable, while a file that merely cannot be read now stays where it is.
  bool sets_file_aside() const {
    return kind == Kind::Unreadable || kind == Kind::Encoding || kind == Kind::JsonDeserialization;
  }
};

namespace format_detail {
void log_serialize_failure(StorageFormat format, std::string_view name, std::string_view error);
void log_decode_failure(std::string_view name, std::string_view error);
void log_parse_failure(StorageFormat format, std::string_view name, std::string_view error);
/// The decoder's error when `bytes` are not UTF-8, else empty.
std::string utf8_error(std::string_view bytes);
}  // namespace format_detail

/// The complete file text of `value`. A value that would not read back (a non-finite float) is
/// refused, so a file never holds what its reader refuses.
template <class T>
tl::expected<std::string, StoreError> serialize(StorageFormat format, std::string_view name,
                                                const T& value) {
  const auto style = format == StorageFormat::Json ? common_kox::json::Style::Compact
                                                   : common_kox::json::Style::Pretty;
  auto text = common_kox::json::to_json_checked(value, style);
  if (!text) {
    format_detail::log_serialize_failure(format, name, text.error().text);
    return tl::unexpected(StoreError{StoreError::Kind::JsonSerialization, text.error().text});
  }
  return std::move(*text);
}

/// The value held by a file's bytes; either layout is read.
template <class T>
tl::expected<T, StoreError> deserialize(StorageFormat format, std::string_view name,
                                        std::string_view bytes) {
  if (auto bad = format_detail::utf8_error(bytes); !bad.empty()) {
    format_detail::log_decode_failure(name, bad);
    return tl::unexpected(StoreError{StoreError::Kind::Encoding, std::move(bad)});
  }
  auto value = common_kox::json::from_json<T>(bytes);
  if (!value) {
    format_detail::log_parse_failure(format, name, value.error().text);
    return tl::unexpected(StoreError{StoreError::Kind::JsonDeserialization, value.error().text});
  }
  return std::move(*value);
}

}  // namespace persistent_store
