// orvelxr-virtual-display-driver: shows the virtual monitors that native_core asks for on spare
// RandR outputs of the X server on $DISPLAY (Xorg's dummy driver has 16), or where there are none
// on areas the screen grows by, which it keeps when another program shrinks the screen; serves the
// driver's socket "virtualdisplaydriver" in $XDG_RUNTIME_DIR. Ends on SIGTERM or SIGINT and
// takes its monitors off.

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

#include "native_core/virtual_display/driver_link.h"
#include "native_core/virtual_display/driver_server.h"
#include "native_core/virtual_display/edid.h"
#include "platform/linux/xrandr_virtual_outputs.h"
#include "platform/local_socket.h"
#include "shared/common_kox/storage_manager.h"

namespace {

namespace vd = native_core::virtual_display;
using platform::xrandr::VirtualOutputMode;
using platform::xrandr::VirtualOutputMonitor;

// Sizes and rates beyond these no X server takes; such modes are left out.
constexpr std::uint32_t kMaxSide = 16384;
constexpr std::uint32_t kMaxRate = 1000;

std::vector<VirtualOutputMonitor> monitors_to_show(const std::vector<vd::DriverMonitor>& monitors) {
  std::vector<VirtualOutputMonitor> shown;
  for (const auto& monitor : monitors) {
    if (!monitor.enabled) continue;
    VirtualOutputMonitor wanted;
    wanted.id = monitor.id;
    for (const auto& mode : monitor.modes) {
      if (mode.width == 0 || mode.height == 0 || mode.width > kMaxSide || mode.height > kMaxSide) {
        continue;
      }
      for (auto rate : mode.refresh_rates) {
        if (rate > 0 && rate <= kMaxRate) wanted.modes.push_back({mode.width, mode.height, rate});
      }
    }
    wanted.name = monitor.name.value_or("");
    wanted.edid = vd::make_virtual_monitor_edid(monitor.id, wanted.name);
    shown.push_back(std::move(wanted));
  }
  return shown;
}

// A socket file that nobody serves is what a driver that crashed left behind.
void remove_stale_socket(const std::string& path) {
  auto probe = platform::connect_local(path);
  if (!probe && probe.error().code == ECONNREFUSED) ::unlink(path.c_str());
}

}  // namespace

int main() {
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  // Blocked before any thread starts, so that only the wait below takes them.
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  auto path = common_kox::storage_manager::runtime_path(vd::kDriverSocketName);
  if (!path) {
    std::fprintf(stderr, "No place for the driver's socket: %s\n", path.error().message.c_str());
    return 1;
  }
  platform::xrandr::VirtualOutputs outputs("");
  // A driver before this one that was killed left its monitors on the screen: they go first.
  if (auto swept = outputs.show({}); !swept) {
    std::fprintf(stderr, "What an earlier driver left cannot be taken off: %s\n",
                 swept.error().text.c_str());
  }
  vd::DriverServer server([&](const std::vector<vd::DriverMonitor>& monitors) {
    if (auto shown = outputs.show(monitors_to_show(monitors)); !shown) {
      std::fprintf(stderr, "Not every monitor could be shown: %s\n", shown.error().text.c_str());
    }
  });
  remove_stale_socket(*path);
  if (auto listening = server.listen(*path); !listening) {
    std::fprintf(stderr, "Cannot serve %s: %s\n", path->c_str(), listening.error().text.c_str());
    return 1;
  }
  std::fprintf(stderr, "Serving %s\n", path->c_str());
  const int watch = outputs.watch_descriptor();
  const timespec no_wait{0, 0};
  while (sigtimedwait(&stop_signals, nullptr, &no_wait) < 0) {
    // The stop signals are looked at once a second; screen changes as they come.
    pollfd screen_changes{watch, POLLIN, 0};
    if (::poll(&screen_changes, 1, 1000) <= 0) continue;  // a descriptor of -1 only waits
    if (auto restored = outputs.screen_changed(); !restored) {
      std::fprintf(stderr, "%s\n", restored.error().text.c_str());
    }
  }
  return 0;
}
