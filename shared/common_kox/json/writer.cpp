#include "shared/common_kox/json/writer.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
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
  std::string digits;
  for (char c : sci.substr(0, e_pos)) {
    if (c != '.') digits.push_back(c);
  }
  int sci_exponent = std::atoi(std::string(sci.substr(e_pos + 1)).c_str());

  const int length = static_cast<int>(digits.size());
  const int k = sci_exponent - (length - 1);  // value = digits * 10^k
  const int kk = length + k;                  // 10^(kk-1) <= value < 10^kk

  if (k >= 0 && kk <= max_plain) {
    out += digits;
    out.append(static_cast<std::size_t>(k), '0');
    out += ".0";
  } else if (kk > 0 && kk <= max_plain) {
    out.append(digits, 0, static_cast<std::size_t>(kk));
    out.push_back('.');
    out.append(digits, static_cast<std::size_t>(kk));
  } else if (kk > -5 && kk <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-kk), '0');
    out += digits;
  } else {
    out.push_back(digits[0]);
    if (length > 1) {
      out.push_back('.');
      out.append(digits, 1);
    }
    // The exponent always carries its sign ("1e+20", "2.5e-10").
    out.push_back('e');
    if (kk - 1 >= 0) out.push_back('+');
    out += std::to_string(kk - 1);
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
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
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
  before_value();
  append_quoted(out_, value);
}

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
