#include "app/core/launch_links.h"

#include <QUrl>

#include "app/core/logging/logger_service.h"

namespace app::core {
namespace {

constexpr auto kScheme = "orvelxr";
// Longer texts are no link of ours; a page cannot hand the program an unbounded one.
constexpr qsizetype kMaxLinkLength = 2048;

}  // namespace

LaunchLinks& LaunchLinks::shared() {
  static LaunchLinks instance;
  return instance;
}

std::optional<QString> LaunchLinks::link_in(const QStringList& arguments) {
  for (const auto& argument : arguments) {
    if (argument.size() > kMaxLinkLength) continue;
    const QUrl url(argument, QUrl::StrictMode);
    if (url.isValid() && url.scheme().compare(QLatin1String(kScheme), Qt::CaseInsensitive) == 0) {
      return argument;
    }
  }
  return std::nullopt;
}

void LaunchLinks::set_start_arguments(const QStringList& arguments) {
  initial_ = link_in(arguments);
}

void LaunchLinks::forward(const QStringList& arguments) {
  auto link = link_in(arguments);
  if (!link) return;
  logging::LoggerService::shared().info(QStringLiteral("Link forwarded by a later launch: ") +
                                        *link);
  Q_EMIT linkReceived(*link);
}

}  // namespace app::core
