#include "app/features/webxr_browser/webxr_history_entry.h"

#include <QUrl>

#include "app/services/localized_text.h"

namespace app::features::webxr_browser {
namespace {

using Json = nlohmann::ordered_json;
using services::localized;

tl::expected<QString, RecordError> optionalText(const Json& json, const char* key) {
  const auto it = json.find(key);
  if (it == json.end() || it->is_null()) return QString();
  if (!it->is_string())
    return tl::unexpected(
        RecordError{RecordError::Kind::BadField, QStringLiteral("\"%1\" is not a text").arg(key)});
  return QString::fromStdString(it->get<std::string>());
}

QUrl parsedWithHost(const QString& text) {
  const QUrl url(text, QUrl::TolerantMode);
  return url.isValid() && !url.host().isEmpty() ? url : QUrl();
}

}  // namespace

tl::expected<WebxrHistoryEntry, RecordError> WebxrHistoryEntry::fromJson(const Json& json) {
  auto url = optionalText(json, "url");
  if (!url) return tl::unexpected(url.error());
  auto title = optionalText(json, "title");
  if (!title) return tl::unexpected(title.error());
  WebxrHistoryEntry entry{*url, *title, {}};
  const auto at = json.find("visitedAt");
  if (at != json.end() && at->is_string())
    entry.visitedAt =
        QDateTime::fromString(QString::fromStdString(at->get<std::string>()), Qt::ISODateWithMs);
  if (!entry.visitedAt.isValid()) entry.visitedAt = QDateTime::currentDateTime();
  return entry;
}

Json WebxrHistoryEntry::toJson() const {
  return Json{{"url", url.toStdString()},
              {"title", title.toStdString()},
              {"visitedAt", historyTimeText(visitedAt).toStdString()}};
}

tl::expected<std::vector<WebxrHistoryEntry>, RecordError> WebxrHistoryEntry::listFromJsonString(
    const QString& text) {
  const Json json = Json::parse(text.toStdString(), nullptr, false);
  if (json.is_discarded())
    return tl::unexpected(RecordError{RecordError::Kind::NotJson, QStringLiteral("not JSON")});
  std::vector<WebxrHistoryEntry> out;
  if (!json.is_array()) return out;
  for (const auto& element : json) {
    if (!element.is_object()) continue;
    auto entry = fromJson(element);
    if (!entry) return tl::unexpected(entry.error());
    if (!entry->url.isEmpty()) out.push_back(std::move(*entry));
  }
  return out;
}

QString WebxrHistoryEntry::listToJsonString(const std::vector<WebxrHistoryEntry>& entries) {
  Json array = Json::array();
  for (const auto& entry : entries) array.push_back(entry.toJson());
  return compactJsonText(array);
}

QString WebxrHistoryEntry::normalizeUrl(const QString& text) {
  const QString trimmed = text.trimmed();
  QUrl url(trimmed, QUrl::TolerantMode);
  if (trimmed.isEmpty() || !url.isValid()) return trimmed;
  url.setFragment(QStringLiteral(""));
  return url.toString(QUrl::FullyEncoded);
}

QString WebxrHistoryEntry::defaultTitle() { return localized("webxrTabNew", "New tab"); }

QString WebxrHistoryEntry::displayTitle() const {
  if (!title.isEmpty() && title != defaultTitle()) return title;
  const QUrl parsed = parsedWithHost(url);
  return parsed.isEmpty() ? url : parsed.host();
}

QString WebxrHistoryEntry::displaySubtitle() const {
  const QUrl parsed = parsedWithHost(url);
  if (parsed.isEmpty()) return url;
  const QString path = parsed.path();
  return path.isEmpty() || path == QStringLiteral("/") ? parsed.host() : parsed.host() + path;
}

QString historyTimeText(const QDateTime& time) { return time.toString(Qt::ISODateWithMs); }

QString formatVisitedAt(const QDateTime& visitedAt, const QDateTime& now) {
  const qint64 seconds = visitedAt.secsTo(now);
  if (seconds < 60) return localized("webxrTimeJustNow", "Just now");
  if (seconds < 3600)
    return localized("webxrTimeMinutesAgo", "{count}m ago", {QString::number(seconds / 60)});
  if (seconds < 86400)
    return localized("webxrTimeHoursAgo", "{count}h ago", {QString::number(seconds / 3600)});
  if (seconds < 7 * 86400)
    return localized("webxrTimeDaysAgo", "{count}d ago", {QString::number(seconds / 86400)});
  const QDate date = visitedAt.date();
  return QStringLiteral("%1-%2-%3")
      .arg(date.year())
      .arg(date.month(), 2, 10, QLatin1Char('0'))
      .arg(date.day(), 2, 10, QLatin1Char('0'));
}

}  // namespace app::features::webxr_browser
