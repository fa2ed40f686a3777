#include "native_core/api/orvel_xr.h"

#include <exception>
#include <mutex>
#include <stdexcept>

#include "native_core/api/log.h"
#include "shared/common_kox/json/json.h"
#include "shared/common_kox/logging/init_logging.h"
#include "shared/common_kox/logging/logging.h"

namespace native_core::api::orvel_xr {
namespace {

std::terminate_handler previous_terminate = nullptr;

// What ends the process is logged before it ends, then the earlier handler runs.
[[noreturn]] void report_terminate() {
  std::string why = "no active exception";
  if (std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& e) {
      why = e.what();
    } catch (...) {
      why = "an exception that is not a std::exception";
    }
  }
  orvel_xr_log()->critical("native_core is ending the process: {}", why);
  if (previous_terminate != nullptr) previous_terminate();
  std::abort();
}

}  // namespace

void init_app() {
  // Its own file: the UI process that loads it writes "orvelxr.log" in the same folder.
  common_kox::logging::init_logging(kAppName, kLogFilter, spdlog::level::debug, "native_core");
  static std::once_flag once;
  std::call_once(once, [] { previous_terminate = std::set_terminate(&report_terminate); });
}

std::optional<std::string> get_log_path() { return common_kox::logging::log_directory(kAppName); }

std::vector<std::string> get_known_monitor_names() {
  return {"VITURE",    "xbx a01+",     "xbx a01",   "nreal air",   "Air",       "Air 2",
          "Air 2 Pro", "Air 2 Ultra",  "One",       "One Pro",     "XREAL One", "XREAL One Pro",
          "XREAL 1S",  "SmartGlasses", "Rokid Max", "Rokid Max 2", "Rokid Air", "INAIR Pro",
          "INAIR",     "viture",       "xbx",       "nreal",       "air",       "one",
          "xreal",     "smartglasses", "rokid",     "inair"};
}

std::string ar_device_type_to_json_string(const ar_driver_utils::ArDeviceType& type) {
  auto text = common_kox::json::to_json_checked(type, common_kox::json::Style::Compact);
  if (!text) throw std::runtime_error("Failed to serialize ArDeviceType: " + text.error().text);
  return std::move(*text);
}

std::string glasses_config_to_json_string(const ar_driver_utils::GlassesConfig& config) {
  auto text = config.to_json();
  if (!text) throw std::runtime_error("Failed to serialize GlassesConfig: " + text.error().text);
  return std::move(*text);
}

}  // namespace native_core::api::orvel_xr
