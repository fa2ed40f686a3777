#include "xr_stage/ar_server_plugins/server_monado.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <utility>

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "xr_stage/ar_server_plugins/log.h"
#include "xr_stage/ar_server_plugins/server_udp_handler.h"

namespace xr_stage::ar_server_plugins {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using engine::ecs::World;

constexpr auto kRetryAfter = 1s;  // between connection attempts
constexpr auto kWriteTimeout = 100ms;

void put_float(MonadoPacket& packet, std::size_t at, float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  for (std::size_t b = 0; b < 4; ++b) packet[at + b] = static_cast<std::uint8_t>(bits >> (8 * b));
}

// Starts or completes the connection; true once it is usable.
bool ensure_connected(MonadoBroadcast& m) {
  const auto now = Clock::now();
  if (m.socket < 0) {
    if (m.attempt_at != Clock::time_point{} && now - m.attempt_at < kRetryAfter) return false;
    const boost::asio::ip::tcp::endpoint target(boost::asio::ip::make_address(m.target_host),
                                                m.target_port);
    m.attempt_at = now;
    m.socket = ::socket(target.address().is_v6() ? AF_INET6 : AF_INET,
                        SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m.socket < 0) return false;
    if (::connect(m.socket, target.data(), static_cast<socklen_t>(target.size())) != 0 &&
        errno != EINPROGRESS) {
      m.close();
      return false;
    }
    m.connecting = true;
  }
  if (m.connecting) {
    pollfd p{m.socket, POLLOUT, 0};
    if (::poll(&p, 1, 0) == 0) {
      if (now - m.attempt_at > kRetryAfter) m.close();  // no answer: try again later
      return false;
    }
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(m.socket, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
      m.close();
      return false;
    }
    m.connecting = false;
    server_monado_log()->info("Monado initialized, target: {}:{}", m.target_host, m.target_port);
  }
  return true;
}

// Writes what the socket takes now; false when the connection failed.
bool write_some(MonadoBroadcast& m, const std::uint8_t* data, std::size_t size, std::size_t& done) {
  while (done < size) {
    const ssize_t n = ::send(m.socket, data + done, size - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return true;
    } else {
      return false;
    }
  }
  return true;
}

void send_packet(MonadoBroadcast& m, const MonadoPacket& packet) {
  if (!m.unsent.empty()) {
    std::size_t done = 0;
    if (!write_some(m, m.unsent.data(), m.unsent.size(), done)) return m.close();
    m.unsent.erase(m.unsent.begin(), m.unsent.begin() + static_cast<std::ptrdiff_t>(done));
    if (!m.unsent.empty()) {
      // The peer has stopped reading: start over rather than let poses pile up.
      if (Clock::now() - m.unsent_since > kWriteTimeout) m.close();
      return;  // this pose is superseded by the next one
    }
  }
  std::size_t done = 0;
  if (!write_some(m, packet.data(), packet.size(), done)) return m.close();
  if (done < packet.size()) {
    m.unsent.assign(packet.begin() + static_cast<std::ptrdiff_t>(done), packet.end());
    m.unsent_since = Clock::now();
  }
}

MonadoPacket monado_packet(const ar_driver_utils::fusion_event::UpdateImu& imu) {
  MonadoPacket packet{};
  std::memcpy(packet.data(), "mndrmt3", 8);  // with its terminating zero
  for (std::size_t i = 0; i < 4; ++i) put_float(packet, 104 + 4 * i, imu.orientation[i]);
  if (imu.position) {
    for (std::size_t i = 0; i < 3; ++i) put_float(packet, 120 + 4 * i, (*imu.position)[i]);
  }
  return packet;
}

}  // namespace

MonadoBroadcast::MonadoBroadcast(MonadoBroadcast&& other) noexcept
    : target_host(std::move(other.target_host)),
      target_port(other.target_port),
      socket(std::exchange(other.socket, -1)),
      connecting(other.connecting),
      attempt_at(other.attempt_at),
      unsent(std::move(other.unsent)),
      unsent_since(other.unsent_since) {}

MonadoBroadcast::~MonadoBroadcast() { close(); }

void MonadoBroadcast::close() {
  if (socket >= 0) ::close(socket);
  socket = -1;
  connecting = false;
  unsent.clear();
}

namespace {

// PreUpdate: each UpdateImu becomes one packet.
void monado_server_event_system(World& world) {
  auto* monado = world.get_resource_mut<MonadoBroadcast>();
  for (const auto& event : world.read_messages<ar_driver_utils::FusionEvent>()) {
    const auto* imu = std::get_if<ar_driver_utils::fusion_event::UpdateImu>(&event);
    if (!imu || !monado || !ensure_connected(*monado)) continue;
    send_packet(*monado, monado_packet(*imu));
  }
}

}  // namespace

void ServerMonado::build(engine::app::App& app) {
  app.add_message<ar_driver_utils::FusionEvent>();
  app.add_message<engine::app::AppExit>();
  auto host = parse_host_literal(network_config.host);
  if (!host) {
    server_monado_log()->error("{}", host.error());
    app.world().write_message(engine::app::AppExit::error());
    return;
  }
  app.insert_resource(MonadoBroadcast(*host, network_config.port));
  app.add_systems(
      engine::app::PreUpdate,
      engine::app::system(monado_server_event_system).named("monado_server_event_system"));
}

}  // namespace xr_stage::ar_server_plugins
