#include "shared/common_kox/json/debug_text.h"

#include <cmath>

namespace common_kox::json::debug_detail {

void append_debug_string(std::string& out, std::string_view s) {
  out.push_back('"');
  for (char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out += fmt::format("\\u{{{:x}}}", static_cast<unsigned>(c));
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
}

void append_debug_float(std::string& out, double v, bool is_f32) {
  if (std::isnan(v)) {
    out += "NaN";
  } else if (std::isinf(v)) {
    out += v > 0 ? "inf" : "-inf";
  } else if (is_f32) {
    append_float(out, static_cast<float>(v));
  } else {
    append_float(out, v);
  }
}

}  // namespace common_kox::json::debug_detail
