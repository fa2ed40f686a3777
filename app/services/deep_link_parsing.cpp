#include "app/services/deep_link_parsing.h"

namespace app::services::deep_links {

std::optional<QString> link_argument(const QStringList& arguments) {
  const QString prefix = QString(kUrlScheme) + QLatin1Char(':');
  for (const auto& argument : arguments) {
    if (argument.startsWith(prefix, Qt::CaseInsensitive)) return argument;
  }
  return std::nullopt;
}

core::Result<QUrl> accepted_link(const QString& text) {
  const auto bytes = text.toUtf8().size();
  if (bytes > kMaxDeepLinkBytes) {
    return core::fail(core::ErrorKind::Refused,
                      QStringLiteral("Ignored a deep link of %1 bytes").arg(bytes));
  }
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid() || url.scheme().compare(kUrlScheme, Qt::CaseInsensitive) != 0) {
    return core::fail(core::ErrorKind::Refused,
                      QStringLiteral("Ignored a deep link that does not parse"));
  }
  return url;
}

}  // namespace app::services::deep_links
