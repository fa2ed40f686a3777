#pragma once
// Pull reader of JSON text for the shared records. It refuses what the records' readers refuse:
// trailing characters, nesting deeper than `kMaxDepth`, bad UTF-8, and reports each failure as a
// display text ending in " at line L column C".

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace common_kox::json {

/// A failed read or write: its kind and the display text, position included.
struct Error {
  enum class Kind {
    Syntax,      // not a text this reader takes: cut short, malformed, too deep, bad UTF-8
    Content,     // JSON, but not the record: a wrong type, value, length or variant, a field
                 // missing or given twice
    Unwritable,  // a value without a JSON form that reads back
  };
  Kind kind = Kind::Syntax;
  std::string text;
  bool operator==(const Error&) const = default;
};

/// A JSON number as read; integers are kept exact.
struct Number {
  enum class Kind { Unsigned, Signed, Float };
  Kind kind = Kind::Unsigned;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0.0;
};

/// Deepest nesting of arrays and objects that a text may have.
inline constexpr int kMaxDepth = 128;

/// Reads one JSON text token by token. Each operation returns false on failure and keeps the first
/// error; after a failure the reader must not be used further.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  /// The next significant character, not consumed; '\0' at the end of the text, which a NUL in
  /// the text is not: tell the two apart with `at_end`.
  char peek();
  /// True when only white space is left.
  bool at_end();
  /// True when the next value is null; the null is then consumed.
  bool take_null();

  bool read_bool(bool& out);
  /// Reads a string; the view lives until the next string is read.
  bool read_string(std::string_view& out);
  bool read_string(std::string& out);
  /// Reads a number; any other value is an invalid-type error naming `expected`.
  bool read_number(Number& out, std::string_view expected);
  /// Reads a null; anything else is an invalid-type error naming `expected`.
  bool read_unit(std::string_view expected);

  /// Opens an object; any other value is an invalid-type error naming `expected`.
  bool begin_object(std::string_view expected);
  /// Moves to the next member of the open object: `has_key` false when the object closed.
  bool next_key(std::string_view& key, bool& has_key);
  /// Consumes the closing brace of an object whose single member was read (enum objects).
  bool close_single_member_object();

  /// Opens an array; any other value is an invalid-type error naming `expected`.
  bool begin_array(std::string_view expected);
  /// Moves to the next element of the open array: `has_element` false when the array closed.
  bool next_element(bool& has_element);
  /// After the last expected element: the array must close, else "trailing characters".
  bool end_array();

  /// Reads and drops one well-formed value.
  bool skip_value();
  /// Reads one well-formed value and gives its text as it stands in the input.
  bool read_raw_value(std::string_view& out);
  /// Only white space may follow the value.
  bool finish();

  bool fail(std::string_view message, Error::Kind kind = Error::Kind::Syntax);
  bool fail_at_next(std::string_view message);
  /// "invalid type: <what comes next>, expected <expected>".
  bool invalid_type(std::string_view expected);
  bool invalid_type(std::string_view found, std::string_view expected);
  bool invalid_value(std::string_view found, std::string_view expected);
  bool invalid_length(std::size_t count, std::string_view expected);
  bool unknown_variant(std::string_view name, const std::string_view* names, std::size_t count);

  bool failed() const { return failed_; }
  const Error& error() const { return error_; }

 private:
  void skip_white_space();
  bool enter();
  bool parse_string(std::string_view& out);
  bool parse_number(Number& out);
  bool parse_literal(std::string_view word);
  bool describe_next(std::string& found);
  bool fail_at(std::size_t end, std::string_view message, Error::Kind kind = Error::Kind::Syntax);

  std::string_view text_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  // Per open container: no member or element read yet.
  std::array<bool, kMaxDepth + 1> first_{};
  std::string scratch_;
  bool failed_ = false;
  Error error_;
};

/// A text as error and debug texts show it: in double quotes, with the usual escapes.
std::string debug_quoted(std::string_view s);

/// "struct X with N elements" ("1 element" for one).
std::string with_elements(std::string_view what, std::size_t count);

}  // namespace common_kox::json
