#include "native_core/api/services/virtual_display_linked_driver.h"

#include <algorithm>
#include <thread>

#include "native_core/virtual_display/display_identification.h"
#include "native_core/virtual_display/driver_server.h"
#include "platform/platform.h"
#include "shared/common_kox/console.h"
#include "shared/common_kox/storage_manager.h"

namespace native_core::api::services {
namespace {

namespace vd = native_core::virtual_display;
using Clock = std::chrono::steady_clock;

struct ModeRow {
  std::uint32_t width;
  std::uint32_t height;
  std::vector<std::uint32_t> rates;
};

const std::vector<ModeRow>& mode_table() {
  static const std::vector<std::uint32_t> all{24, 30, 60, 144, 240};
  static const std::vector<std::uint32_t> sixty{60};
  static const std::vector<std::uint32_t> fast{60, 144, 240};
  static const std::vector<ModeRow> table{
      {4096, 2160, all},   {3840, 2160, all},   {3840, 1600, all},   {3840, 1080, all},
      {3440, 1440, all},   {3240, 2160, sixty}, {3200, 1800, all},   {3000, 2000, sixty},
      {2880, 1800, sixty}, {2880, 1620, all},   {2736, 1824, sixty}, {2560, 1600, all},
      {2560, 1440, all},   {2560, 1080, all},   {2496, 1664, sixty}, {2256, 1504, sixty},
      {2048, 1152, fast},  {1920, 1200, fast},  {1920, 1080, all},   {1800, 1200, sixty},
      {1680, 1050, fast},  {1600, 1200, all},   {1600, 900, fast},   {1440, 900, fast},
      {1366, 768, fast},   {1280, 800, fast},   {1280, 720, fast},
  };
  return table;
}

// The smallest id from 2 up that no monitor of the list has.
std::uint32_t free_id(const std::vector<vd::DriverMonitor>& monitors) {
  std::uint32_t id = 2;
  while (std::any_of(monitors.begin(), monitors.end(),
                     [&](const vd::DriverMonitor& m) { return m.id == id; })) {
    ++id;
  }
  return id;
}

// The fake process's driver, serving the process's fake desktop.
platform::Result<vd::DriverLink> connect_fake_driver() {
  auto desktop =
      std::dynamic_pointer_cast<platform::FakeMonitorFacility>(platform::monitor_facility());
  if (!desktop) {
    return platform::fail(platform::ErrorKind::NotSupported,
                          "Failed to connect to driver: the desktop is not the fake one");
  }
  // Never destroyed: links made to it may live until the process ends. It shows its monitors on
  // whatever fake desktop the process has at the time.
  static auto* server = new vd::FakeDriverServer();
  auto socket = server->connect_pair();
  if (!socket) {
    return platform::fail(socket.error().kind,
                          "Failed to connect to driver: " + socket.error().text);
  }
  return vd::DriverLink::over(std::move(*socket));
}

}  // namespace

std::vector<vd::DriverMode> virtual_monitor_modes(std::uint32_t width, std::uint32_t height,
                                                  std::uint32_t refresh_rate) {
  std::vector<vd::DriverMode> modes;
  bool listed = false;
  for (const auto& row : mode_table()) {
    modes.push_back({row.width, row.height, row.rates});
    listed = listed || (row.width == width && row.height == height);
  }
  if (!listed) modes.push_back({width, height, {refresh_rate}});
  return modes;
}

platform::Result<std::string> virtual_display_driver_socket() {
  auto path = common_kox::storage_manager::runtime_path(vd::kDriverSocketName);
  if (!path) return platform::fail(platform::ErrorKind::Failed, path.error().message);
  return *path;
}

DriverConnection connect_platform_virtual_display_driver() {
  auto link = [&]() -> platform::Result<vd::DriverLink> {
    if (platform::use_fake_backends()) return connect_fake_driver();
    auto path = virtual_display_driver_socket();
    if (!path) {
      return platform::fail(platform::ErrorKind::Failed,
                            "Failed to connect to driver: " + path.error().text);
    }
    return vd::DriverLink::connect(*path);
  }();
  if (!link) return tl::unexpected(link.error());
  return std::make_unique<LinkedVirtualDisplayDriver>(std::move(*link));
}

LinkedVirtualDisplayDriver::LinkedVirtualDisplayDriver(
    vd::DriverLink link, std::shared_ptr<platform::MonitorFacility> desktop, Timing timing)
    : link_(std::move(link)), desktop_(std::move(desktop)), timing_(timing) {}

platform::MonitorFacility& LinkedVirtualDisplayDriver::desktop() {
  if (!desktop_) desktop_ = platform::monitor_facility();
  return *desktop_;
}

bool LinkedVirtualDisplayDriver::broken() {
  link_.pump();
  return link_.broken();
}

Removal LinkedVirtualDisplayDriver::notify_or_report() {
  auto sent = link_.notify();
  if (!sent) {
    common_kox::print_line("Failed to notify monitor: " + sent.error().text);
    return tl::unexpected(sent.error());
  }
  return {};
}

void LinkedVirtualDisplayDriver::withdraw(std::uint32_t id) {
  link_.remove({id});
  (void)link_.notify();  // a link that failed already is dropped by the manager
}

std::optional<VirtualDisplayResult> LinkedVirtualDisplayDriver::add(
    const VirtualDisplayConfig& config) {
  vd::DriverMonitor monitor;
  monitor.id = free_id(link_.monitors());
  monitor.name = config.name;
  monitor.enabled = true;
  monitor.modes = virtual_monitor_modes(config.width, config.height, config.refresh_rate);
  const std::uint32_t id = monitor.id;
  if (auto added = link_.add(std::move(monitor)); !added) {
    common_kox::print_line("Failed to add monitor: " + added.error().text);
    return std::nullopt;
  }
  if (auto sent = link_.notify(); !sent) {
    common_kox::print_line("Failed to notify monitor: " + sent.error().text);
    link_.remove({id});
    return std::nullopt;
  }
  // The first look is at once; between looks the link reads what the driver sends.
  const auto deadline = Clock::now() + timing_.identify;
  std::optional<std::uint32_t> display;
  for (;;) {
    auto map = vd::collect_virtual_monitor_ids(desktop());
    if (auto it = map.find(id); it != map.end()) {
      display = it->second;
      break;
    }
    if (Clock::now() >= deadline) break;
    link_.pump(timing_.poll);
    if (link_.broken()) break;
  }
  if (!display) {
    withdraw(id);
    return std::nullopt;
  }
  auto device = vd::display_device_name(desktop(), *display);
  if (!device ||
      !vd::set_display_mode(desktop(), *device, config.width, config.height, config.refresh_rate)) {
    common_kox::print_line("Failed to change mode");
  }
  return VirtualDisplayResult{*display, 0};
}

Removal LinkedVirtualDisplayDriver::remove_all() {
  link_.remove_all();
  return notify_or_report();
}

Removal LinkedVirtualDisplayDriver::remove(std::uint32_t display_id) {
  auto map = vd::collect_virtual_monitor_ids(desktop());
  auto found = std::find_if(map.begin(), map.end(),
                            [&](const auto& entry) { return entry.second == display_id; });
  if (found == map.end()) {
    common_kox::print_line("Display not found");
    return {};
  }
  link_.remove({found->first});
  return notify_or_report();
}

std::vector<std::uint32_t> LinkedVirtualDisplayDriver::ids() {
  auto map = vd::collect_virtual_monitor_ids(desktop());
  std::vector<std::uint32_t> ids;
  for (const auto& monitor : link_.monitors()) {
    if (auto it = map.find(monitor.id); it != map.end()) ids.push_back(it->second);
  }
  return ids;
}

}  // namespace native_core::api::services
