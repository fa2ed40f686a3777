#include "shared/common_kox/json/codec.h"

namespace common_kox::json {

std::string found_float(double v) {
  std::string out = "floating point `";
  append_float(out, v);
  out.push_back('`');
  return out;
}

}  // namespace common_kox::json
