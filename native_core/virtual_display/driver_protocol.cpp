#include "native_core/virtual_display/driver_protocol.h"

#include <algorithm>
#include <set>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace native_core::virtual_display {
namespace {

using Json = nlohmann::ordered_json;

Json mode_json(const DriverMode& mode) {
  Json rates = Json::array();
  for (auto rate : mode.refresh_rates) rates.push_back(rate);
  return Json{{"width", mode.width}, {"height", mode.height}, {"refresh_rates", rates}};
}

Json monitor_json(const DriverMonitor& monitor) {
  Json modes = Json::array();
  for (const auto& mode : monitor.modes) modes.push_back(mode_json(mode));
  Json out = Json::object();
  out["id"] = monitor.id;
  out["name"] = monitor.name ? Json(*monitor.name) : Json(nullptr);
  out["enabled"] = monitor.enabled;
  out["modes"] = std::move(modes);
  return out;
}

Json list_json(const std::vector<DriverMonitor>& monitors) {
  Json list = Json::array();
  for (const auto& monitor : monitors) list.push_back(monitor_json(monitor));
  return list;
}

std::string framed(const Json& message) {
  std::string text = message.dump();  // compact: no spaces
  text.push_back(kMessageEnd);
  return text;
}

std::uint32_t u32(const Json& value) {
  if (!value.is_number_unsigned()) throw std::invalid_argument("not an unsigned number");
  const auto n = value.get<std::uint64_t>();
  if (n > UINT32_MAX) throw std::invalid_argument("out of range");
  return static_cast<std::uint32_t>(n);
}

DriverMode read_mode(const Json& json) {
  DriverMode mode;
  mode.width = u32(json.at("width"));
  mode.height = u32(json.at("height"));
  const Json& rates = json.at("refresh_rates");
  if (!rates.is_array()) throw std::invalid_argument("rates are not a list");
  for (const auto& rate : rates) {
    if (mode.refresh_rates.size() == DriverBounds::kRates) break;
    mode.refresh_rates.push_back(u32(rate));
  }
  return mode;
}

DriverMonitor read_monitor(const Json& json) {
  DriverMonitor monitor;
  monitor.id = u32(json.at("id"));
  const Json& name = json.at("name");
  if (name.is_string()) {
    monitor.name = name.get<std::string>();
  } else if (!name.is_null()) {
    throw std::invalid_argument("name is no text");
  }
  const Json& enabled = json.at("enabled");
  if (!enabled.is_boolean()) throw std::invalid_argument("enabled is no flag");
  monitor.enabled = enabled.get<bool>();
  const Json& modes = json.at("modes");
  if (!modes.is_array()) throw std::invalid_argument("modes are not a list");
  for (const auto& mode : modes) {
    if (monitor.modes.size() == DriverBounds::kModes) break;
    monitor.modes.push_back(read_mode(mode));
  }
  return monitor;
}

std::vector<DriverMonitor> read_list(const Json& json) {
  if (!json.is_array()) throw std::invalid_argument("not a list");
  std::vector<DriverMonitor> list;
  std::set<std::uint32_t> seen;
  for (const auto& item : json) {
    if (list.size() == DriverBounds::kMonitors) break;
    DriverMonitor monitor = read_monitor(item);
    if (seen.insert(monitor.id).second) list.push_back(std::move(monitor));
  }
  return list;
}

// The value of the single key `key`, or none.
const Json* single(const Json& json, const char* key) {
  if (!json.is_object() || json.size() != 1 || !json.contains(key)) return nullptr;
  return &json.at(key);
}

}  // namespace

std::string encode_state_request() { return framed(Json("State")); }

std::string encode_notify(const std::vector<DriverMonitor>& monitors) {
  return framed(Json{{"Notify", list_json(monitors)}});
}

std::string encode_state(const std::vector<DriverMonitor>& monitors) {
  return framed(Json{{"State", list_json(monitors)}});
}

std::string encode_changed(const std::vector<DriverMonitor>& monitors) {
  return framed(Json{{"Changed", list_json(monitors)}});
}

std::optional<ClientMessage> decode_client_message(std::string_view text) {
  const Json json = Json::parse(text, nullptr, false);
  if (json.is_discarded()) return std::nullopt;
  try {
    if (json.is_string() && json.get<std::string>() == "State") return StateRequest{};
    if (const Json* list = single(json, "Notify")) return NotifyMessage{read_list(*list)};
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

std::optional<DriverMessage> decode_driver_message(std::string_view text) {
  const Json json = Json::parse(text, nullptr, false);
  if (json.is_discarded()) return std::nullopt;
  try {
    if (const Json* list = single(json, "State")) return StateReply{read_list(*list)};
    if (const Json* list = single(json, "Changed")) return ChangedEvent{read_list(*list)};
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

std::optional<std::string> check_new_monitor(const std::vector<DriverMonitor>& list,
                                             const DriverMonitor& monitor) {
  if (std::any_of(list.begin(), list.end(),
                  [&](const DriverMonitor& m) { return m.id == monitor.id; })) {
    return fmt::format("Duplicate monitor with ID {}", monitor.id);
  }
  const auto& modes = monitor.modes;
  for (std::size_t i = 0; i < modes.size(); ++i) {
    const DriverMode& mode = modes[i];
    if (std::any_of(modes.begin() + static_cast<std::ptrdiff_t>(i) + 1, modes.end(),
                    [&](const DriverMode& m) {
                      return m.width == mode.width && m.height == mode.height;
                    })) {
      return fmt::format("Duplicate mode {}x{} on monitor {}", mode.width, mode.height, monitor.id);
    }
    const auto& rates = mode.refresh_rates;
    for (std::size_t r = 0; r < rates.size(); ++r) {
      if (std::find(rates.begin() + static_cast<std::ptrdiff_t>(r) + 1, rates.end(), rates[r]) !=
          rates.end()) {
        return fmt::format("Duplicate refresh rate {} on mode {}x{} on monitor {}", rates[r],
                           mode.width, mode.height, monitor.id);
      }
    }
  }
  return std::nullopt;
}

bool FrameSplitter::append(std::string_view bytes) {
  if (start_ > 0) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  buffer_.append(bytes);
  const auto last_end = buffer_.rfind(kMessageEnd);
  const std::size_t tail =
      last_end == std::string::npos ? buffer_.size() : buffer_.size() - last_end - 1;
  return tail <= DriverBounds::kMessageBytes;
}

std::optional<std::string> FrameSplitter::next() {
  const auto end = buffer_.find(kMessageEnd, start_);
  if (end == std::string::npos) return std::nullopt;
  std::string message = buffer_.substr(start_, end - start_);
  start_ = end + 1;
  return message;
}

}  // namespace native_core::virtual_display
