#include "app/core/logging/log_redaction.h"

#include <QRegularExpression>

namespace app::core::logging {

QString redact_secrets(const QString& text) {
  // A key starts after "?", "&", ";" or a space, or at the start; its value runs to the next
  // separator of a query or of a log line.
  static const QRegularExpression secret(
      QStringLiteral(R"((^|[?&;\s])(x-plex-token|api_key|token)=([^&#;\s"']*))"),
      QRegularExpression::CaseInsensitiveOption);
  QString out = text;
  out.replace(secret, QStringLiteral("\\1\\2=***"));
  return out;
}

}  // namespace app::core::logging
