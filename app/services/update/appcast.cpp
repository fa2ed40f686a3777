#include "app/services/update/appcast.h"

#include <QStringList>
#include <QUrl>
#include <QXmlStreamReader>

#include "app/services/online_http.h"

namespace app::services::update {
namespace {

constexpr auto kSparkle = "http://www.andymatuschak.org/xml-namespaces/sparkle";

QString sparkle_attribute(const QXmlStreamAttributes& attributes, const char* name) {
  const QString value = attributes.value(QLatin1String(kSparkle), QLatin1String(name)).toString();
  if (!value.isEmpty()) return value;
  return attributes.value(QStringLiteral("sparkle:") + QLatin1String(name)).toString();
}

void read_item(QXmlStreamReader& xml, ReleaseItem& item) {
  while (xml.readNextStartElement()) {
    const auto name = xml.name();
    const bool sparkle = xml.namespaceUri() == QLatin1String(kSparkle);
    if (name == QLatin1String("enclosure")) {
      const auto attributes = xml.attributes();
      item.url = attributes.value(QLatin1String("url")).toString();
      item.length = attributes.value(QLatin1String("length")).toLongLong();
      item.edSignature = sparkle_attribute(attributes, "edSignature");
      item.os = sparkle_attribute(attributes, "os");
      if (const auto v = sparkle_attribute(attributes, "version"); !v.isEmpty()) item.version = v;
      if (const auto v = sparkle_attribute(attributes, "shortVersionString"); !v.isEmpty()) {
        item.displayVersion = v;
      }
      xml.skipCurrentElement();
    } else if (sparkle && name == QLatin1String("version")) {
      item.version = xml.readElementText().trimmed();
    } else if (sparkle && name == QLatin1String("shortVersionString")) {
      item.displayVersion = xml.readElementText().trimmed();
    } else if (name == QLatin1String("title")) {
      item.title = xml.readElementText().trimmed();
    } else if (name == QLatin1String("description") ||
               (sparkle && name == QLatin1String("releaseNotes"))) {
      item.description = xml.readElementText().trimmed();
    } else if (name == QLatin1String("link")) {
      item.link = xml.readElementText().trimmed();
    } else if (name == QLatin1String("pubDate")) {
      item.pubDate = xml.readElementText().trimmed();
    } else {
      xml.skipCurrentElement();
    }
  }
}

}  // namespace

core::Result<std::vector<ReleaseItem>> parse_appcast(const QByteArray& bytes) {
  QXmlStreamReader xml(bytes);
  std::vector<ReleaseItem> items;
  if (!xml.readNextStartElement() || xml.name() != QLatin1String("rss")) {
    return core::fail(core::ErrorKind::Failed,
                      QStringLiteral("The update feed is not an RSS document"));
  }
  while (xml.readNextStartElement()) {
    if (xml.name() != QLatin1String("channel")) {
      xml.skipCurrentElement();
      continue;
    }
    while (xml.readNextStartElement()) {
      if (xml.name() == QLatin1String("item")) {
        ReleaseItem item;
        read_item(xml, item);
        items.push_back(std::move(item));
      } else {
        xml.skipCurrentElement();
      }
    }
  }
  if (xml.hasError()) {
    return core::fail(core::ErrorKind::Failed,
                      QStringLiteral("The update feed cannot be read: ") + xml.errorString());
  }
  return items;
}

int compare_versions(const QString& a, const QString& b) {
  const QStringList left = a.trimmed().split(QLatin1Char('.'));
  const QStringList right = b.trimmed().split(QLatin1Char('.'));
  for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
    const QString l = i < left.size() ? left[i] : QStringLiteral("0");
    const QString r = i < right.size() ? right[i] : QStringLiteral("0");
    bool l_number = false;
    bool r_number = false;
    const qulonglong ln = l.toULongLong(&l_number);
    const qulonglong rn = r.toULongLong(&r_number);
    if (l_number && r_number) {
      if (ln != rn) return ln < rn ? -1 : 1;
    } else if (const int text = QString::compare(l, r); text != 0) {
      return text < 0 ? -1 : 1;
    }
  }
  return 0;
}

bool installable(const ReleaseItem& item) {
  if (!item.os.isEmpty() && item.os != QLatin1String("linux")) return false;
  return !item.version.isEmpty() && item.length > 0 && !item.edSignature.isEmpty() &&
         online::allowed_url(QUrl(item.url));
}

std::optional<ReleaseItem> newest_update(const std::vector<ReleaseItem>& items,
                                         const QString& current) {
  std::optional<ReleaseItem> newest;
  for (const auto& item : items) {
    if (!installable(item) || compare_versions(item.version, current) <= 0) continue;
    if (!newest || compare_versions(item.version, newest->version) > 0) newest = item;
  }
  return newest;
}

}  // namespace app::services::update
