#include "xr_stage/ar_server_plugins/own_source_check.h"

#include <charconv>

namespace xr_stage::ar_server_plugins {
namespace {

std::string_view without_brackets(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    return host.substr(1, host.size() - 2);
  }
  return host;
}

std::string_view canonical_host(std::string_view host) {
  host = without_brackets(host);
  if (host == "localhost") return "127.0.0.1";
  return host;
}

bool is_any_address(std::string_view host) { return host == "0.0.0.0" || host == "::"; }

bool is_loopback(std::string_view host) { return host.starts_with("127.") || host == "::1"; }

}  // namespace

bool sender_reaches_source(std::string_view listen_address, std::string_view host,
                           std::uint16_t port) {
  const auto colon = listen_address.rfind(':');
  if (colon == std::string_view::npos) return false;
  const auto port_text = listen_address.substr(colon + 1);
  std::uint16_t listen_port = 0;
  const auto [end, error] =
      std::from_chars(port_text.data(), port_text.data() + port_text.size(), listen_port);
  if (error != std::errc{} || end != port_text.data() + port_text.size()) return false;
  if (listen_port != port) return false;

  const auto listen_host = canonical_host(listen_address.substr(0, colon));
  const auto target = canonical_host(host);
  if (listen_host == target) return true;
  return is_any_address(listen_host) && (is_loopback(target) || is_any_address(target));
}

}  // namespace xr_stage::ar_server_plugins
