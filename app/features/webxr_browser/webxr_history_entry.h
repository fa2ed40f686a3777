#pragma once
// One visited page of the WebXR browser's history, its stored JSON form and the texts the
// history sheet shows for it.

#include <QDateTime>
#include <QString>

#include <vector>

#include <nlohmann/json.hpp>
#include <tl/expected.hpp>

#include "app/features/webxr_browser/webxr_session_settings.h"

namespace app::features::webxr_browser {

struct WebxrHistoryEntry {
  QString url;
  QString title;
  QDateTime visitedAt;

  /// "url" and "title" must be texts, null or absent; an unreadable "visitedAt" is now.
  static tl::expected<WebxrHistoryEntry, RecordError> fromJson(const nlohmann::ordered_json& json);
  nlohmann::ordered_json toJson() const;
  /// Keeps the objects of a JSON array, in order, dropping entries without a url. Not an array
  /// gives an empty list; an object with a mistyped url or title fails the whole text.
  static tl::expected<std::vector<WebxrHistoryEntry>, RecordError> listFromJsonString(
      const QString& text);
  static QString listToJsonString(const std::vector<WebxrHistoryEntry>& entries);

  /// The canonical form of a URL with an empty fragment, so it always ends in "#"; a text that
  /// does not parse comes back trimmed.
  static QString normalizeUrl(const QString& text);
  /// The localised title of a fresh tab.
  static QString defaultTitle();

  /// The title, unless it is empty or the fresh-tab title; then the host; then the url.
  QString displayTitle() const;
  /// The host and path ("/" left out), or the url when it has no host.
  QString displaySubtitle() const;

  bool operator==(const WebxrHistoryEntry&) const = default;
};

/// "visitedAt" as stored: ISO-8601 with milliseconds, no zone for a local time, "Z" for UTC.
QString historyTimeText(const QDateTime& time);

/// How long ago a visit was: "Just now", minutes, hours, days (up to six), then the date.
QString formatVisitedAt(const QDateTime& visitedAt, const QDateTime& now);

}  // namespace app::features::webxr_browser
