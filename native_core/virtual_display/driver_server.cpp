#include "native_core/virtual_display/driver_server.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>

#include <fmt/format.h>

#include "native_core/virtual_display/edid.h"
#include "platform/monitors.h"

namespace native_core::virtual_display {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kTick = std::chrono::milliseconds(10);

}  // namespace

DriverServer::DriverServer(ShowMonitors show, DriverScript script)
    : show_(std::move(show)), script_(script) {
  thread_ = std::jthread([this](std::stop_token stop) { serve(stop); });
}

DriverServer::~DriverServer() {
  thread_.request_stop();
  thread_.join();
}

platform::Result<void> DriverServer::listen(const std::string& path) {
  auto listener = platform::LocalListener::open(path, 8);
  if (!listener) return tl::unexpected(listener.error());
  std::lock_guard lock(mutex_);
  listener_.emplace(std::move(*listener));
  return {};
}

platform::Result<platform::LocalSocket> DriverServer::connect_pair() {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
    return platform::fail(platform::ErrorKind::Failed, std::strerror(errno), errno);
  }
  platform::LocalSocket client(fds[0]);
  auto connection = std::make_unique<Connection>();
  connection->socket = platform::LocalSocket(fds[1]);
  std::lock_guard lock(mutex_);
  connections_.push_back(std::move(connection));
  return client;
}

void DriverServer::set_script(DriverScript script) {
  std::lock_guard lock(mutex_);
  script_ = script;
}

void DriverServer::set_monitors(std::vector<DriverMonitor> monitors) {
  std::lock_guard lock(mutex_);
  monitors_ = std::move(monitors);
  show_(monitors_);
}

std::vector<DriverMonitor> DriverServer::monitors() const {
  std::lock_guard lock(mutex_);
  return monitors_;
}

std::vector<std::string> DriverServer::received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

void DriverServer::drop_connections() {
  std::lock_guard lock(mutex_);
  connections_.clear();
}

void DriverServer::serve(std::stop_token stop) {
  while (!stop.stop_requested()) {
    {
      std::lock_guard lock(mutex_);
      accept_locked();
      for (auto& connection : connections_) {
        read_locked(*connection);
        flush_locked(*connection);
      }
      std::erase_if(connections_, [](const auto& c) { return c->socket.fd() < 0; });
      const auto now = Clock::now();
      for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->due > now) {
          ++it;
          continue;
        }
        auto monitors = std::move(it->monitors);
        it = pending_.erase(it);
        show_(monitors);
        for (auto& connection : connections_) queue_locked(*connection, encode_changed(monitors));
      }
    }
    std::this_thread::sleep_for(kTick);
  }
}

void DriverServer::accept_locked() {
  if (!listener_) return;
  auto accepted = listener_->accept(std::chrono::milliseconds(0));
  if (!accepted) return;
  if (!platform::peer_runs_as(accepted->fd(), ::getuid())) return;
  auto connection = std::make_unique<Connection>();
  connection->socket = std::move(*accepted);
  connections_.push_back(std::move(connection));
}

void DriverServer::read_locked(Connection& connection) {
  if (connection.socket.fd() < 0) return;
  bool closed = false;
  for (;;) {
    char buffer[4096];
    const ssize_t n = ::recv(connection.socket.fd(), buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0 && connection.frames.append(std::string_view(buffer, std::size_t(n)))) continue;
    closed = n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
    break;
  }
  // What a client sent before it closed still counts.
  while (connection.socket.fd() >= 0) {
    auto text = connection.frames.next();
    if (!text) break;
    handle_locked(connection, *text);
  }
  if (closed) connection.socket = platform::LocalSocket();
}

void DriverServer::handle_locked(Connection& connection, const std::string& text) {
  received_.push_back(text);
  if (script_.close_at_once) {
    connection.socket = platform::LocalSocket();
    return;
  }
  auto message = decode_client_message(text);
  if (!message) return;
  if (std::holds_alternative<StateRequest>(*message)) {
    if (!script_.answer_state) return;
    std::string reply = encode_state(monitors_);
    if (script_.event_with_state) reply = encode_changed(monitors_) + reply;
    queue_locked(connection, std::move(reply), script_.answer_after);
    return;
  }
  // A list that breaks the rules of adding is refused whole.
  auto& listed = std::get<NotifyMessage>(*message).monitors;
  std::vector<DriverMonitor> valid;
  for (auto& monitor : listed) {
    if (check_new_monitor(valid, monitor)) return;
    valid.push_back(std::move(monitor));
  }
  monitors_ = std::move(valid);
  pending_.push_back({Clock::now() + script_.appear_after, monitors_});
}

void DriverServer::queue_locked(Connection& connection, std::string framed,
                                std::chrono::milliseconds after) {
  const auto due = Clock::now() + after;
  const std::size_t piece = script_.write_piece == 0 ? framed.size() : script_.write_piece;
  for (std::size_t at = 0; at < framed.size(); at += piece) {
    connection.outgoing.emplace_back(due, framed.substr(at, piece));
  }
}

void DriverServer::flush_locked(Connection& connection) {
  const auto now = Clock::now();
  // One piece per tick, so that split messages arrive in separate reads.
  if (connection.socket.fd() < 0 || connection.outgoing.empty()) return;
  auto& [due, bytes] = connection.outgoing.front();
  if (due > now) return;
  const ssize_t n =
      ::send(connection.socket.fd(), bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  if (n < 0) {
    if (errno != EAGAIN && errno != EWOULDBLOCK) connection.socket = platform::LocalSocket();
    return;
  }
  bytes.erase(0, static_cast<std::size_t>(n));
  if (bytes.empty()) connection.outgoing.erase(connection.outgoing.begin());
  if (script_.write_piece == 0 && !connection.outgoing.empty()) flush_locked(connection);
}

namespace {

// What the fake desktop shows of the driver's monitors.
struct FakeDesktop {
  std::shared_ptr<platform::FakeMonitorFacility> fixed;  // none: the process's, as it is now
  std::weak_ptr<platform::FakeMonitorFacility> last;
  std::map<std::uint32_t, std::uint64_t> displays;  // driver monitor id to display id
  std::uint64_t next_display = FakeDriverServer::kFirstDisplay;

  void show(const std::vector<DriverMonitor>& monitors) {
    auto facility = fixed ? fixed
                          : std::dynamic_pointer_cast<platform::FakeMonitorFacility>(
                                platform::monitor_facility());
    if (!facility) return;
    // Another desktop shows none of the displays made on the last one.
    if (last.lock() != facility) displays.clear();
    last = facility;
    auto listed = facility->monitors();
    if (!listed) return;
    // Gone or disabled monitors leave the desktop.
    for (auto it = displays.begin(); it != displays.end();) {
      const bool wanted =
          std::any_of(monitors.begin(), monitors.end(),
                      [&](const DriverMonitor& m) { return m.id == it->first && m.enabled; });
      if (wanted) {
        ++it;
        continue;
      }
      std::erase_if(*listed, [&](const platform::MonitorInfo& m) { return m.id == it->second; });
      it = displays.erase(it);
    }
    for (const auto& monitor : monitors) {
      if (!monitor.enabled || displays.count(monitor.id) != 0 || monitor.modes.empty()) continue;
      std::int64_t right = 0;
      for (const auto& m : *listed) right = std::max(right, std::int64_t{m.rect.x} + m.rect.width);
      const DriverMode& first = monitor.modes.front();
      platform::MonitorInfo display;
      display.id = next_display++;
      display.device_name = fmt::format("VIRTUAL-{}", monitor.id);
      display.friendly_name = monitor.name.value_or("");
      display.rect = {static_cast<std::int32_t>(std::min<std::int64_t>(right, INT32_MAX)), 0,
                      first.width, first.height};
      display.refresh_rate =
          first.refresh_rates.empty() ? 60.0f : static_cast<float>(first.refresh_rates.front());
      std::vector<platform::DisplayMode> modes;
      for (const auto& mode : monitor.modes) {
        for (auto rate : mode.refresh_rates)
          modes.push_back({mode.width, mode.height, double(rate)});
      }
      facility->set_edid(display.id, make_virtual_monitor_edid(monitor.id, display.friendly_name));
      facility->set_modes(display.id, std::move(modes));
      displays[monitor.id] = display.id;
      listed->push_back(std::move(display));
    }
    facility->set_monitors(std::move(*listed));
  }
};

}  // namespace

FakeDriverServer::FakeDriverServer(std::shared_ptr<platform::FakeMonitorFacility> facility,
                                   DriverScript script)
    : DriverServer(
          [desktop = std::make_shared<FakeDesktop>(FakeDesktop{std::move(facility), {}, {}})](
              const std::vector<DriverMonitor>& monitors) { desktop->show(monitors); },
          script) {}

}  // namespace native_core::virtual_display
