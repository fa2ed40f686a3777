#include "app/features/game_mode/endpoint_validation.h"

#include <cmath>

namespace app::features::game_mode {
namespace {

std::optional<std::int64_t> port_number(const QString& text) {
  bool ok = false;
  const auto value = text.trimmed().toLongLong(&ok);
  if (!ok || value < 1 || value > 65535) return std::nullopt;
  return value;
}

std::optional<double> real_number(const QString& text) {
  bool ok = false;
  const double value = text.trimmed().toDouble(&ok);
  if (!ok) return std::nullopt;
  return value;
}

}  // namespace

std::optional<QString> validateHost(const QString& text) {
  if (text.isEmpty()) return QStringLiteral("commonHostRequired");
  if (!services::isEndpointHost(text)) return QStringLiteral("commonInvalidHost");
  return std::nullopt;
}

std::optional<QString> validatePort(const QString& text) {
  if (text.isEmpty()) return QStringLiteral("commonPortRequired");
  if (!port_number(text)) return QStringLiteral("commonInvalidPort");
  return std::nullopt;
}

std::optional<QString> validateSensitivity(const QString& text) {
  if (text.isEmpty()) return QStringLiteral("gameModeSensitivityRequired");
  const auto value = real_number(text);
  if (!value) return QStringLiteral("gameModeSensitivityValidNumber");
  if (!(*value > 0)) return QStringLiteral("gameModeSensitivityGreaterThanZero");
  if (*value > 10000) return QStringLiteral("gameModeSensitivityMax");
  return std::nullopt;
}

std::optional<services::NetworkProtocolConfig> endpointFromForm(const QString& host,
                                                                const QString& port) {
  if (validateHost(host) || validatePort(port)) return std::nullopt;
  return services::NetworkProtocolConfig{host.trimmed(), *port_number(port)};
}

std::optional<services::MouseEventHandlerConfig> mouseConfigFromForm(const QString& sensitivity,
                                                                     bool invert) {
  if (validateSensitivity(sensitivity)) return std::nullopt;
  return services::MouseEventHandlerConfig{*real_number(sensitivity), invert};
}

}  // namespace app::features::game_mode
