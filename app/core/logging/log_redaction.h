#pragma once
// Log lines can carry media-server addresses whose query holds an access token (a stream URL
// that the player logs, an error that quotes it): their values are masked before writing.

#include <QString>

namespace app::core::logging {

/// `text` with the values of the query keys "X-Plex-Token", "api_key" and "Token" (any letter
/// case) replaced by "***"; everything else unchanged.
QString redact_secrets(const QString& text);

}  // namespace app::core::logging
