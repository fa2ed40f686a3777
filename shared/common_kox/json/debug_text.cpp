#include "shared/common_kox/json/debug_text.h"

#include <cmath>

namespace common_kox::json::debug_detail {

void append_debug_string(std::string& out, std::string_view s) { out += debug_quoted(s); }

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
