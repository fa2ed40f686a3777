#pragma once
// The checks the endpoint and mouse-handler editors run on Save, each giving the localisation
// key of its message or none, and the records a valid form becomes.

#include <QString>

#include <optional>

#include "app/services/ar_server.h"

namespace app::features::game_mode {

/// "commonHostRequired", "commonInvalidHost" or none; the text is checked as typed.
std::optional<QString> validateHost(const QString& text);
/// "commonPortRequired", "commonInvalidPort" or none; blanks around the number are allowed.
std::optional<QString> validatePort(const QString& text);
/// "gameModeSensitivityRequired", "…ValidNumber", "…GreaterThanZero", "…Max" or none.
std::optional<QString> validateSensitivity(const QString& text);

/// The endpoint of a valid form: the host trimmed, the port parsed.
std::optional<services::NetworkProtocolConfig> endpointFromForm(const QString& host,
                                                                const QString& port);
std::optional<services::MouseEventHandlerConfig> mouseConfigFromForm(const QString& sensitivity,
                                                                     bool invert);

}  // namespace app::features::game_mode
