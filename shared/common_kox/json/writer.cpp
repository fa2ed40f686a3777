#include "shared/common_kox/json/writer.h"

#include "shared/common_kox/json/utf8.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace common_kox::json {
namespace {

// Lays out the digits of a float the way readers of these files expect: plain decimals for
// moderate exponents, scientific notation without leading zeros otherwise, and ".0" after an
// integral value. `max_plain` is the widest plain integral part (13 for 32-bit, 16 for 64-bit).
template <class F>
void append_float_impl(std::string& out, F value, int max_plain) {
  char buf[64];
  auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(result.ptr - buf));

  if (!sci.empty() && sci.front() == '-') {
    out.push_back('-');
    sci.remove_prefix(1);
  }
  auto e_pos = sci.find('e');
  char digit_buf[32];
  std::size_t digit_count = 0;
  for (char c : sci.substr(0, e_pos)) {
    if (c != '.') digit_buf[digit_count++] = c;
  }
  const std::string_view digits(digit_buf, digit_count);
  int sci_exponent = 0;
  std::string_view exp_text = sci.substr(e_pos + 1);
  if (!exp_text.empty() && exp_text.front() == '+') exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), sci_exponent);

  const int length = static_cast<int>(digits.size());
  const int k = sci_exponent - (length - 1);  // value = digits * 10^k
  const int kk = length + k;                  // 10^(kk-1) <= value < 10^kk

  if (k >= 0 && kk <= max_plain) {
    out += digits;
    out.append(static_cast<std::size_t>(k), '0');
    out += ".0";
  } else if (kk > 0 && kk <= max_plain) {
    out += digits.substr(0, static_cast<std::size_t>(kk));
    out.push_back('.');
    out += digits.substr(static_cast<std::size_t>(kk));
  } else if (kk > -5 && kk <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-kk), '0');
    out += digits;
  } else {
    out.push_back(digits[0]);
    if (length > 1) {
      out.push_back('.');
      out += digits.substr(1);
    }
    // The exponent always carries its sign ("1e+20", "2.5e-10").
    out.push_back('e');
    if (kk - 1 >= 0) out.push_back('+');
    char exp_buf[8];
    auto r = std::to_chars(exp_buf, exp_buf + sizeof exp_buf, kk - 1);
    out.append(exp_buf, r.ptr);
  }
}

constexpr char kHex[] = "0123456789abcdef";

}  // namespace

void append_float(std::string& out, float value) { append_float_impl(out, value, 13); }
void append_float(std::string& out, double value) { append_float_impl(out, value, 16); }

void append_quoted(std::string& out, std::string_view value) {
  out.push_back('"');
  std::size_t run_start = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const auto c = static_cast<unsigned char>(value[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(value, run_start, i - run_start);
    run_start = i + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += "\\u00";
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0xF]);
    }
  }
  out.append(value, run_start, value.size() - run_start);
  out.push_back('"');
}

void Writer::newline_and_indent() {
  out_.push_back('\n');
  out_.append(has_value_.size() * 2, ' ');
}

void Writer::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (has_value_.empty()) return;
  if (has_value_.back()) out_.push_back(',');
  has_value_.back() = true;
  if (style_ == Style::Pretty) newline_and_indent();
}

void Writer::open(char bracket) {
  before_value();
  out_.push_back(bracket);
  has_value_.push_back(false);
}

void Writer::close(char bracket) {
  const bool had_value = has_value_.back();
  has_value_.pop_back();
  if (style_ == Style::Pretty && had_value) newline_and_indent();
  out_.push_back(bracket);
}

void Writer::begin_object() { open('{'); }
void Writer::end_object() { close('}'); }
void Writer::begin_array() { open('['); }
void Writer::end_array() { close(']'); }

void Writer::key(std::string_view name) {
  if (refuse_non_finite_ && !is_utf8(name)) failed_ = true;
  before_value();
  append_quoted(out_, name);
  out_ += style_ == Style::Pretty ? ": " : ":";
  after_key_ = true;
}

void Writer::null() {
  before_value();
  out_ += "null";
}

void Writer::boolean(bool value) {
  before_value();
  out_ += value ? "true" : "false";
}

void Writer::string(std::string_view value) {
  // A file whose text is not UTF-8 is refused as a whole when read back.
  if (refuse_non_finite_ && !is_utf8(value)) failed_ = true;
  before_value();
  append_quoted(out_, value);
}

void Writer::raw(std::string_view json_text) {
  before_value();
  out_ += json_text;
}

void Writer::fail() { failed_ = true; }

void Writer::unsigned_integer(std::uint64_t value) {
  before_value();
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  out_.append(buf, r.ptr);
}

void Writer::signed_integer(std::int64_t value) {
  before_value();
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  out_.append(buf, r.ptr);
}

void Writer::non_finite() {
  if (refuse_non_finite_) failed_ = true;
  null();
}

void Writer::number(float value) {
  if (!std::isfinite(value)) return non_finite();
  before_value();
  append_float(out_, value);
}

void Writer::number(double value) {
  if (!std::isfinite(value)) return non_finite();
  before_value();
  append_float(out_, value);
}

}  // namespace common_kox::json
