#pragma once
// The renderer's headless server modes: the subcommand of each and the words that follow it.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <variant>

#include "app/core/error.h"

namespace app::services {

enum class ArServerType { udp, websocket, mouse, osdControls };

/// The renderer's subcommand word: "udp", "web-socket", "mouse" or "osd-controls".
QString subcommand(ArServerType type);
/// "ArServerType." + the value's name.
QString to_text(ArServerType type);

/// Whether `host` is of the endpoint form: four groups of 1-3 digits joined by points (the
/// groups' values unchecked), or "localhost" exactly.
bool isEndpointHost(const QString& host);

/// A pose handler's endpoint: JSON {"host": text, "port": integer}, both required.
struct NetworkProtocolConfig {
  QString host = QStringLiteral("127.0.0.1");
  std::int64_t port = 4242;

  static NetworkProtocolConfig defaultConfig(std::int64_t port = 4242) {
    NetworkProtocolConfig config;
    config.port = port;
    return config;
  }
  /// "--host", host, "--port", port.
  QStringList getArgs() const;
  QString toJson() const;
  /// An error text when a member is missing, of another kind, the port is outside 1..65535 or
  /// the host is not of the endpoint form (a renderer would refuse to start with them).
  static core::Result<NetworkProtocolConfig> fromJson(const QString& text);
  bool operator==(const NetworkProtocolConfig&) const = default;
};

/// The mouse handler: JSON {"sensitivity": real, "invert": bool}; a missing "invert" is false.
struct MouseEventHandlerConfig {
  double sensitivity = 2000.0;
  bool invert = false;

  static MouseEventHandlerConfig defaultConfig() { return {}; }
  /// "--sensitivity", the number with a fractional part ("2000.0"), "--invert", "true"/"false".
  QStringList getArgs() const;
  QString toJson() const;
  static core::Result<MouseEventHandlerConfig> fromJson(const QString& text);
  bool operator==(const MouseEventHandlerConfig&) const = default;
};

/// The on-screen-display mode takes no words.
struct OsdControlsArgs {
  QStringList getArgs() const { return {}; }
  bool operator==(const OsdControlsArgs&) const = default;
};

using ArServerArgs = std::variant<NetworkProtocolConfig, MouseEventHandlerConfig, OsdControlsArgs>;

QStringList getArgs(const ArServerArgs& args);

/// A real as a decimal number that always shows a fractional part: 2000.0, 0.25, 1e+21.
QString real_text(double value);

}  // namespace app::services
