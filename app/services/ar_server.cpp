#include "app/services/ar_server.h"

#include <QRegularExpression>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace app::services {
namespace {

using Json = nlohmann::json;

// A stored record that does not decode.
tl::unexpected<core::Error> bad_record(QString text) {
  return core::fail(core::ErrorKind::Failed, std::move(text));
}

core::Result<Json> parse_object(const QString& text) {
  Json json = Json::parse(text.toStdString(), nullptr, false);
  if (json.is_discarded()) return bad_record(QStringLiteral("not valid JSON"));
  if (!json.is_object()) return bad_record(QStringLiteral("not a JSON object"));
  return json;
}

}  // namespace

QString subcommand(ArServerType type) {
  switch (type) {
    case ArServerType::udp:
      return QStringLiteral("udp");
    case ArServerType::websocket:
      return QStringLiteral("web-socket");
    case ArServerType::mouse:
      return QStringLiteral("mouse");
    case ArServerType::osdControls:
      break;
  }
  return QStringLiteral("osd-controls");
}

QString to_text(ArServerType type) {
  switch (type) {
    case ArServerType::udp:
      return QStringLiteral("ArServerType.udp");
    case ArServerType::websocket:
      return QStringLiteral("ArServerType.websocket");
    case ArServerType::mouse:
      return QStringLiteral("ArServerType.mouse");
    case ArServerType::osdControls:
      break;
  }
  return QStringLiteral("ArServerType.osdControls");
}

bool isEndpointHost(const QString& host) {
  static const QRegularExpression dotted(QStringLiteral(R"(^([0-9]{1,3}\.){3}[0-9]{1,3}$)"));
  return host == QLatin1String("localhost") || dotted.match(host).hasMatch();
}

QString real_text(double value) {
  std::string text = fmt::format("{}", value);
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return QString::fromStdString(text);
}

QStringList NetworkProtocolConfig::getArgs() const {
  return {QStringLiteral("--host"), host, QStringLiteral("--port"), QString::number(port)};
}

QString NetworkProtocolConfig::toJson() const {
  const nlohmann::ordered_json json = {{"host", host.toStdString()}, {"port", port}};
  return QString::fromStdString(json.dump());
}

core::Result<NetworkProtocolConfig> NetworkProtocolConfig::fromJson(const QString& text) {
  auto json = parse_object(text);
  if (!json) return tl::unexpected(json.error());
  const auto host = json->find("host");
  const auto port = json->find("port");
  if (host == json->end() || !host->is_string()) {
    return bad_record(QStringLiteral("\"host\" is missing or not a text"));
  }
  if (port == json->end() || !port->is_number_integer()) {
    return bad_record(QStringLiteral("\"port\" is missing or not an integer"));
  }
  // Compared as unsigned too, so a huge unsigned value does not wrap into range.
  if (port->is_number_unsigned()
          ? (port->get<std::uint64_t>() < 1 || port->get<std::uint64_t>() > 65535)
          : (port->get<std::int64_t>() < 1 || port->get<std::int64_t>() > 65535)) {
    return bad_record(QStringLiteral("\"port\" is not a port number"));
  }
  if (!isEndpointHost(QString::fromStdString(host->get<std::string>()))) {
    return bad_record(QStringLiteral("\"host\" is not an address"));
  }
  return NetworkProtocolConfig{QString::fromStdString(host->get<std::string>()),
                               port->get<std::int64_t>()};
}

QStringList MouseEventHandlerConfig::getArgs() const {
  return {QStringLiteral("--sensitivity"), real_text(sensitivity), QStringLiteral("--invert"),
          invert ? QStringLiteral("true") : QStringLiteral("false")};
}

QString MouseEventHandlerConfig::toJson() const {
  const nlohmann::ordered_json json = {{"sensitivity", sensitivity}, {"invert", invert}};
  return QString::fromStdString(json.dump());
}

core::Result<MouseEventHandlerConfig> MouseEventHandlerConfig::fromJson(const QString& text) {
  auto json = parse_object(text);
  if (!json) return tl::unexpected(json.error());
  const auto sensitivity = json->find("sensitivity");
  const auto invert = json->find("invert");
  if (sensitivity == json->end() || !sensitivity->is_number()) {
    return bad_record(QStringLiteral("\"sensitivity\" is missing or not a number"));
  }
  if (invert != json->end() && !invert->is_boolean()) {
    return bad_record(QStringLiteral("\"invert\" is not a bool"));
  }
  return MouseEventHandlerConfig{sensitivity->get<double>(),
                                 invert != json->end() && invert->get<bool>()};
}

QStringList getArgs(const ArServerArgs& args) {
  return std::visit([](const auto& a) { return a.getArgs(); }, args);
}

}  // namespace app::services
