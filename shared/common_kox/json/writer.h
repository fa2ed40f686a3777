#pragma once
// Streaming JSON writer of the shared records: compact (no white space) or pretty (two spaces a
// level, one member or element a line, ": " after keys, empty containers as {} and []).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace common_kox::json {

/// Layout of written JSON text.
enum class Style { Compact, Pretty };

/// Appends JSON tokens to a text; the caller keeps the token order valid.
class Writer {
 public:
  explicit Writer(Style style = Style::Compact) : style_(style) {}

  /// Makes what would not read back an error: a non-finite float (else null) or a text that is
  /// not UTF-8. For texts that must read back, such as files.
  void refuse_non_finite() { refuse_non_finite_ = true; }
  /// Marks the text as unusable (a value that has no JSON form was met).
  void fail();
  /// Set when a refused value was met; the text is then incomplete and must not be used.
  bool failed() const { return failed_; }

  void begin_object();
  void key(std::string_view name);
  void end_object();
  void begin_array();
  void end_array();

  void null();
  void boolean(bool value);
  void string(std::string_view value);
  /// A value given as JSON text that a reader took whole (`Reader::read_raw_value`).
  void raw(std::string_view json_text);
  void unsigned_integer(std::uint64_t value);
  void signed_integer(std::int64_t value);
  /// Shortest text that reads back to the same 32-bit value; null when not finite.
  void number(float value);
  /// Shortest text that reads back to the same 64-bit value; null when not finite.
  void number(double value);

  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  void before_value();
  void open(char bracket);
  void close(char bracket);
  void newline_and_indent();

  void non_finite();

  Style style_;
  bool refuse_non_finite_ = false;
  bool failed_ = false;
  std::string out_;
  // One entry per open container: whether it holds a value yet.
  std::vector<bool> has_value_;
  bool after_key_ = false;
};

/// Appends the shortest round-trip form of a float ("1.0", "0.1", "1e-7", "1.5e+300").
void append_float(std::string& out, float value);
void append_float(std::string& out, double value);

/// Appends `value` as a JSON string with the standard escapes.
void append_quoted(std::string& out, std::string_view value);

}  // namespace common_kox::json
