#include "shared/common_kox/json/reader.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include <fmt/format.h>

#include "shared/common_kox/json/utf8.h"
#include "shared/common_kox/json/writer.h"

namespace common_kox::json {
namespace {

bool is_white_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string debug_quoted(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          out += fmt::format("\\u{{{:x}}}", static_cast<unsigned>(c));
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
  return out;
}

std::string with_elements(std::string_view what, std::size_t count) {
  return fmt::format("{} with {} element{}", what, count, count == 1 ? "" : "s");
}

void Reader::skip_white_space() {
  while (pos_ < text_.size() && is_white_space(text_[pos_])) ++pos_;
}

char Reader::peek() {
  skip_white_space();
  return pos_ < text_.size() ? text_[pos_] : '\0';
}

bool Reader::at_end() {
  skip_white_space();
  return pos_ >= text_.size();
}

bool Reader::fail_at(std::size_t end, std::string_view message, Error::Kind kind) {
  if (failed_) return false;
  failed_ = true;
  error_.kind = kind;
  end = std::min(end, text_.size());
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < end; ++i) {
    if (text_[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  error_.text = fmt::format("{} at line {} column {}", message, line, end - line_start);
  return false;
}

bool Reader::fail(std::string_view message, Error::Kind kind) {
  return fail_at(pos_, message, kind);
}
bool Reader::fail_at_next(std::string_view message) { return fail_at(pos_ + 1, message); }

bool Reader::invalid_type(std::string_view found, std::string_view expected) {
  return fail(fmt::format("invalid type: {}, expected {}", found, expected), Error::Kind::Content);
}

bool Reader::invalid_type(std::string_view expected) {
  std::string found;
  if (!describe_next(found)) return false;
  return invalid_type(found, expected);
}

bool Reader::invalid_value(std::string_view found, std::string_view expected) {
  return fail(fmt::format("invalid value: {}, expected {}", found, expected), Error::Kind::Content);
}

bool Reader::invalid_length(std::size_t count, std::string_view expected) {
  return fail(fmt::format("invalid length {}, expected {}", count, expected), Error::Kind::Content);
}

bool Reader::unknown_variant(std::string_view name, const std::string_view* names,
                             std::size_t count) {
  std::string expected;
  if (count == 0) {
    expected = "there are no variants";
  } else if (count == 1) {
    expected = fmt::format("expected `{}`", names[0]);
  } else if (count == 2) {
    expected = fmt::format("expected `{}` or `{}`", names[0], names[1]);
  } else {
    expected = "expected one of ";
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0) expected += ", ";
      expected += fmt::format("`{}`", names[i]);
    }
  }
  return fail(fmt::format("unknown variant `{}`, {}", name, expected), Error::Kind::Content);
}

bool Reader::describe_next(std::string& found) {
  switch (peek()) {
    case 'n':
      if (!parse_literal("null")) return false;
      found = "null";
      return true;
    case 't':
    case 'f': {
      const bool value = text_[pos_] == 't';
      if (!parse_literal(value ? "true" : "false")) return false;
      found = value ? "boolean `true`" : "boolean `false`";
      return true;
    }
    case '"': {
      std::string_view s;
      if (!parse_string(s)) return false;
      found = "string " + debug_quoted(s);
      return true;
    }
    case '[':
      ++pos_;
      found = "sequence";
      return true;
    case '{':
      ++pos_;
      found = "map";
      return true;
    default: {
      if (at_end()) return fail("EOF while parsing a value");
      if (text_[pos_] != '-' && !is_digit(text_[pos_])) return fail_at_next("expected value");
      Number n;
      if (!parse_number(n)) return false;
      if (n.kind == Number::Kind::Float) {
        found = "floating point `";
        append_float(found, n.f);
        found += "`";
      } else {
        found = n.kind == Number::Kind::Unsigned ? fmt::format("integer `{}`", n.u)
                                                 : fmt::format("integer `{}`", n.i);
      }
      return true;
    }
  }
}

bool Reader::parse_literal(std::string_view word) {
  for (char expected : word) {
    if (pos_ >= text_.size()) return fail("EOF while parsing a value");
    if (text_[pos_] != expected) return fail_at_next("expected ident");
    ++pos_;
  }
  return true;
}

bool Reader::take_null() {
  if (peek() != 'n') return false;
  return parse_literal("null");
}

bool Reader::read_unit(std::string_view expected) {
  if (peek() == 'n') return parse_literal("null");
  return invalid_type(expected);
}

bool Reader::read_bool(bool& out) {
  const char c = peek();
  if (c == 't' || c == 'f') {
    out = c == 't';
    return parse_literal(out ? "true" : "false");
  }
  return invalid_type("a boolean");
}

bool Reader::parse_string(std::string_view& out) {
  ++pos_;  // the opening quote
  const std::size_t start = pos_;
  bool escaped = false;
  // Fast path: a run without escapes is returned as a view of the text.
  while (true) {
    if (pos_ >= text_.size()) return fail("EOF while parsing a string");
    const char c = text_[pos_];
    if (c == '"') break;
    if (c == '\\') {
      escaped = true;
      break;
    }
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20) {
      return fail_at_next("control character (\\u0000-\\u001F) found while parsing a string");
    }
    if (b < 0x80) {
      ++pos_;
    } else {
      const std::size_t len = utf8_sequence_length(text_, pos_);
      if (len == 0) return fail_at_next("invalid unicode code point");
      pos_ += len;
    }
  }
  if (!escaped) {
    out = text_.substr(start, pos_ - start);
    ++pos_;
    return true;
  }
  scratch_.assign(text_.substr(start, pos_ - start));
  while (true) {
    if (pos_ >= text_.size()) return fail("EOF while parsing a string");
    const char c = text_[pos_];
    const auto b = static_cast<unsigned char>(c);
    if (c == '"') {
      ++pos_;
      out = scratch_;
      return true;
    }
    if (c != '\\') {
      if (b < 0x20) {
        return fail_at_next("control character (\\u0000-\\u001F) found while parsing a string");
      }
      const std::size_t len = b < 0x80 ? 1 : utf8_sequence_length(text_, pos_);
      if (len == 0) return fail_at_next("invalid unicode code point");
      scratch_.append(text_, pos_, len);
      pos_ += len;
      continue;
    }
    ++pos_;
    if (pos_ >= text_.size()) return fail("EOF while parsing a string");
    const char e = text_[pos_++];
    switch (e) {
      case '"':
        scratch_.push_back('"');
        break;
      case '\\':
        scratch_.push_back('\\');
        break;
      case '/':
        scratch_.push_back('/');
        break;
      case 'b':
        scratch_.push_back('\b');
        break;
      case 'f':
        scratch_.push_back('\f');
        break;
      case 'n':
        scratch_.push_back('\n');
        break;
      case 'r':
        scratch_.push_back('\r');
        break;
      case 't':
        scratch_.push_back('\t');
        break;
      case 'u': {
        auto read_hex4 = [this](std::uint32_t& v) {
          if (pos_ + 4 > text_.size()) {
            pos_ = text_.size();
            return fail("EOF while parsing a string");
          }
          v = 0;
          for (int k = 0; k < 4; ++k) {
            const int h = hex_value(text_[pos_]);
            if (h < 0) return fail_at_next("invalid escape");
            v = (v << 4) | static_cast<std::uint32_t>(h);
            ++pos_;
          }
          return true;
        };
        std::uint32_t cp = 0;
        if (!read_hex4(cp)) return false;
        if (cp >= 0xDC00 && cp <= 0xDFFF) return fail("lone leading surrogate in hex escape");
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          if (pos_ + 2 > text_.size() || text_[pos_] != '\\' || text_[pos_ + 1] != 'u') {
            return fail("unexpected end of hex escape");
          }
          pos_ += 2;
          std::uint32_t low = 0;
          if (!read_hex4(low)) return false;
          if (low < 0xDC00 || low > 0xDFFF) return fail("lone leading surrogate in hex escape");
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        append_utf8(scratch_, cp);
        break;
      }
      default:
        return fail("invalid escape");
    }
  }
}

bool Reader::read_string(std::string_view& out) {
  if (peek() != '"') return invalid_type("a string");
  return parse_string(out);
}

bool Reader::read_string(std::string& out) {
  std::string_view view;
  if (!read_string(view)) return false;
  out.assign(view);
  return true;
}

bool Reader::parse_number(Number& out) {
  const std::size_t start = pos_;
  bool negative = false;
  if (text_[pos_] == '-') {
    negative = true;
    ++pos_;
  }
  if (pos_ >= text_.size()) return fail("EOF while parsing a value");
  if (text_[pos_] == '0') {
    ++pos_;
    if (pos_ < text_.size() && is_digit(text_[pos_])) return fail_at_next("invalid number");
  } else if (is_digit(text_[pos_])) {
    while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
  } else {
    return fail_at_next("invalid number");
  }
  bool is_float = false;
  if (pos_ < text_.size() && text_[pos_] == '.') {
    is_float = true;
    ++pos_;
    if (pos_ >= text_.size()) return fail("EOF while parsing a value");
    if (!is_digit(text_[pos_])) return fail_at_next("invalid number");
    while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
  }
  if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    is_float = true;
    ++pos_;
    if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
    if (pos_ >= text_.size()) return fail("EOF while parsing a value");
    if (!is_digit(text_[pos_])) return fail_at_next("invalid number");
    while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
  }
  const char* first = text_.data() + start;
  const char* last = text_.data() + pos_;
  if (!is_float) {
    if (negative) {
      auto r = std::from_chars(first, last, out.i);
      if (r.ec == std::errc()) {
        out.kind = Number::Kind::Signed;
        return true;
      }
    } else {
      auto r = std::from_chars(first, last, out.u);
      if (r.ec == std::errc()) {
        out.kind = Number::Kind::Unsigned;
        return true;
      }
    }
  }
  // A float, or an integer too large for 64 bits: read as the nearest double.
  out.kind = Number::Kind::Float;
  auto r = std::from_chars(first, last, out.f);
  if (r.ec == std::errc::result_out_of_range) {
    const auto e = std::string_view(first, pos_ - start).find_first_of("eE");
    const bool tiny = e != std::string_view::npos && text_.substr(start + e + 1, 1) == "-";
    if (!tiny) return fail("number out of range");
    out.f = negative ? -0.0 : 0.0;
  } else if (r.ec != std::errc()) {
    return fail("invalid number");
  }
  return true;
}

bool Reader::read_number(Number& out, std::string_view expected) {
  const char c = peek();
  if (c == '-' || is_digit(c)) return parse_number(out);
  return invalid_type(expected);
}

bool Reader::enter() {
  if (++depth_ > kMaxDepth) return fail_at_next("recursion limit exceeded");
  ++pos_;
  first_[static_cast<std::size_t>(depth_)] = true;
  return true;
}

bool Reader::begin_object(std::string_view expected) {
  if (peek() != '{') return invalid_type(expected);
  return enter();
}

bool Reader::begin_array(std::string_view expected) {
  if (peek() != '[') return invalid_type(expected);
  return enter();
}

bool Reader::next_key(std::string_view& key, bool& has_key) {
  char c = peek();
  auto& first = first_[static_cast<std::size_t>(depth_)];
  if (c == '}') {
    ++pos_;
    --depth_;
    has_key = false;
    return true;
  }
  if (!first) {
    if (at_end()) return fail("EOF while parsing an object");
    if (c != ',') return fail_at_next("expected `,` or `}`");
    ++pos_;
    c = peek();
    if (c == '}') return fail_at_next("trailing comma");
  }
  first = false;
  if (at_end()) return fail("EOF while parsing an object");
  if (c != '"') return fail_at_next("key must be a string");
  if (!parse_string(key)) return false;
  c = peek();
  if (at_end()) return fail("EOF while parsing an object");
  if (c != ':') return fail_at_next("expected `:`");
  ++pos_;
  has_key = true;
  return true;
}

bool Reader::close_single_member_object() {
  const char c = peek();
  if (c == '}') {
    ++pos_;
    --depth_;
    return true;
  }
  if (at_end()) return fail("EOF while parsing an object");
  return fail_at_next("expected value");
}

bool Reader::next_element(bool& has_element) {
  char c = peek();
  auto& first = first_[static_cast<std::size_t>(depth_)];
  if (c == ']') {
    ++pos_;
    --depth_;
    has_element = false;
    return true;
  }
  if (!first) {
    if (at_end()) return fail("EOF while parsing a list");
    if (c != ',') return fail_at_next("expected `,` or `]`");
    ++pos_;
    c = peek();
    if (c == ']') return fail_at_next("trailing comma");
  }
  first = false;
  if (at_end()) return fail("EOF while parsing a list");
  has_element = true;
  return true;
}

bool Reader::end_array() {
  bool more = false;
  if (!next_element(more)) return false;
  if (more) return fail_at_next("trailing characters");
  return true;
}

bool Reader::read_raw_value(std::string_view& out) {
  skip_white_space();
  const std::size_t start = pos_;
  if (!skip_value()) return false;
  out = text_.substr(start, pos_ - start);
  return true;
}

bool Reader::skip_value() {
  switch (peek()) {
    case '{': {
      if (!enter()) return false;
      std::string_view key;
      bool has_key = false;
      while (true) {
        if (!next_key(key, has_key)) return false;
        if (!has_key) return true;
        if (!skip_value()) return false;
      }
    }
    case '[': {
      if (!enter()) return false;
      bool has_element = false;
      while (true) {
        if (!next_element(has_element)) return false;
        if (!has_element) return true;
        if (!skip_value()) return false;
      }
    }
    case '"': {
      std::string_view s;
      return parse_string(s);
    }
    case 't':
      return parse_literal("true");
    case 'f':
      return parse_literal("false");
    case 'n':
      return parse_literal("null");
    default: {
      if (at_end()) return fail("EOF while parsing a value");
      const char c = text_[pos_];
      if (c != '-' && !is_digit(c)) return fail_at_next("expected value");
      Number n;
      return parse_number(n);
    }
  }
}

bool Reader::finish() {
  if (failed_) return false;
  if (!at_end()) return fail_at_next("trailing characters");
  return true;
}

}  // namespace common_kox::json
