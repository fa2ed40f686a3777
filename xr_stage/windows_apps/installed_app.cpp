#include "xr_stage/windows_apps/installed_app.h"

#include "shared/common_kox/json/utf8.h"

namespace xr_stage::windows_apps {

std::string utf8_of(char32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  std::string out;
  common_kox::json::append_utf8(out, c);
  return out;
}

}  // namespace xr_stage::windows_apps
