#include "xr_stage/ar_server_plugins/server_udp_handler.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/udp.hpp>

#include "shared/ar_driver_utils/events.h"
#include "shared/ar_driver_utils/opentrack_pose.h"
#include "xr_stage/ar_server_plugins/log.h"

namespace xr_stage::ar_server_plugins {
namespace {

using engine::ecs::World;

// Opens the sending socket on an ephemeral port of every interface.
bool open_socket(UdpBroadcast& udp, const boost::asio::ip::udp::endpoint& target) {
  const int family = target.address().is_v6() ? AF_INET6 : AF_INET;
  const int fd = ::socket(family, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    if (!std::exchange(udp.failure_logged, true)) {
      server_udp_handler_log()->error("Failed to bind UDP socket: {}", std::strerror(errno));
    }
    return false;
  }
  udp.socket = fd;
  server_udp_handler_log()->info("OpenTrack UDP initialized, target: {}:{}", udp.target_host,
                                 udp.target_port);
  return true;
}

}  // namespace

UdpBroadcast::UdpBroadcast(UdpBroadcast&& other) noexcept
    : target_host(std::move(other.target_host)),
      target_port(other.target_port),
      socket(std::exchange(other.socket, -1)),
      failure_logged(other.failure_logged) {}

UdpBroadcast& UdpBroadcast::operator=(UdpBroadcast&& other) noexcept {
  if (this != &other) {
    if (socket >= 0) ::close(socket);
    target_host = std::move(other.target_host);
    target_port = other.target_port;
    socket = std::exchange(other.socket, -1);
    failure_logged = other.failure_logged;
  }
  return *this;
}

UdpBroadcast::~UdpBroadcast() {
  if (socket >= 0) ::close(socket);
}

tl::expected<std::string, std::string> parse_host_literal(const std::string& host) {
  boost::system::error_code ec;
  const auto address = boost::asio::ip::make_address(host, ec);
  if (ec) return tl::unexpected(std::string("Invalid host address"));
  return address.to_string();
}

namespace {

// PreUpdate: each UpdateImu becomes one datagram.
void udp_server_event_system(World& world) {
  auto* udp = world.get_resource_mut<UdpBroadcast>();
  for (const auto& event : world.read_messages<ar_driver_utils::FusionEvent>()) {
    const auto* imu = std::get_if<ar_driver_utils::fusion_event::UpdateImu>(&event);
    if (!imu || !udp) continue;
    const boost::asio::ip::udp::endpoint target(boost::asio::ip::make_address(udp->target_host),
                                                udp->target_port);
    if (udp->socket < 0 && !open_socket(*udp, target)) continue;
    const auto& q = imu->orientation;
    std::optional<glm::vec3> position;
    if (imu->position)
      position = glm::vec3((*imu->position)[0], (*imu->position)[1], (*imu->position)[2]);
    const auto bytes =
        ar_driver_utils::opentrack_pose_from_quat(glm::quat(q[3], q[0], q[1], q[2]), position);
    // No listener or a full buffer loses this pose only; the next one follows.
    (void)::sendto(udp->socket, bytes.data(), bytes.size(), MSG_NOSIGNAL, target.data(),
                   static_cast<socklen_t>(target.size()));
  }
}

}  // namespace

void ServerUdpHandler::build(engine::app::App& app) {
  app.add_message<ar_driver_utils::FusionEvent>();
  app.add_message<engine::app::AppExit>();
  auto host = parse_host_literal(network_config.host);
  if (!host) {
    server_udp_handler_log()->error("{}", host.error());
    app.world().write_message(engine::app::AppExit::error());
    return;
  }
  app.insert_resource(UdpBroadcast(*host, network_config.port));
  app.add_systems(engine::app::PreUpdate,
                  engine::app::system(udp_server_event_system).named("udp_server_event_system"));
}

}  // namespace xr_stage::ar_server_plugins
