#include "app/features/vr_video/lobby/lobby_entries.h"

#include <algorithm>
#include <cmath>

#include "shared/common_kox/numeric.h"

namespace app::features::vr_video::lobby {
using Json = nlohmann::ordered_json;

std::optional<std::int64_t> integer_of(const std::optional<Json>& object, const char* key) {
  if (!object || !object->is_object()) return std::nullopt;
  const auto it = object->find(key);
  if (it == object->end() || !it->is_number()) return std::nullopt;
  if (it->is_number_float()) {
    const double value = it->get<double>();
    if (!std::isfinite(value)) return std::nullopt;
    return common_kox::saturating_cast<std::int64_t>(value);
  }
  if (it->is_number_unsigned()) {
    return common_kox::saturating_cast<std::int64_t>(
        static_cast<long double>(it->get<std::uint64_t>()));
  }
  return it->get<std::int64_t>();
}

namespace {

std::optional<QString> text_of(const std::optional<Json>& object, const char* key) {
  if (!object || !object->is_object()) return std::nullopt;
  const auto it = object->find(key);
  if (it == object->end() || !it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

int clamped_index(std::int64_t value) {
  return static_cast<int>(std::clamp<std::int64_t>(value, 0, 2));
}

StereoLayout stereo_at(std::int64_t index) {
  return stereo_layout_from_index(clamped_index(index)).value_or(StereoLayout::mono);
}

SphereCoverage coverage_at(std::int64_t index) {
  return sphere_coverage_from_index(clamped_index(index)).value_or(SphereCoverage::full);
}

QString bare_title(const QString& key) {
  const QString name = last_component(key);
  const auto dot = name.lastIndexOf(QLatin1Char('.'));
  return dot > 0 ? name.left(dot) : name;
}

bool matches(const VrLobbyEntry& entry, const QString& query) {
  return entry.title.toLower().contains(query) || entry.subtitle.toLower().contains(query);
}

}  // namespace

QString last_component(const QString& path) {
  QString trimmed = path;
  while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/'))) trimmed.chop(1);
  return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}

QString VrLobbyEntry::formattedSize() const {
  if (!sizeBytes || *sizeBytes <= 0) return {};
  const double size = static_cast<double>(*sizeBytes);
  if (*sizeBytes < 1048576) return QString::number(size / 1024, 'f', 0) + QStringLiteral(" KB");
  if (*sizeBytes < 1073741824) {
    return QString::number(size / 1048576, 'f', 1) + QStringLiteral(" MB");
  }
  return QString::number(size / 1073741824, 'f', 2) + QStringLiteral(" GB");
}

QString format_duration(std::optional<std::int64_t> ms) {
  if (!ms || *ms <= 0) return {};
  const std::int64_t total = *ms / 1000;
  const std::int64_t hours = total / 3600;
  const auto two = [](std::int64_t v) {
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
  };
  const QString minutes_seconds = two(total / 60 % 60) + QLatin1Char(':') + two(total % 60);
  return hours == 0 ? minutes_seconds : QString::number(hours) + QLatin1Char(':') + minutes_seconds;
}

QString VrLobbyEntry::formattedDuration() const { return format_duration(durationMs); }

double VrLobbyEntry::watchProgress() const {
  if (!positionMs || !durationMs || *positionMs < 1 || *durationMs < 1) return 0;
  return std::clamp(static_cast<double>(*positionMs) / static_cast<double>(*durationMs), 0.0, 1.0);
}

std::vector<VrLobbyEntry> buildEntries(const LobbySources& sources, const LobbyView& view) {
  const auto state_of = [&](const QString& key) -> std::optional<Json> {
    return sources.state ? sources.state(key) : std::nullopt;
  };
  std::vector<VrLobbyEntry> entries;
  if (view.filter == VrLobbyFilter::savedUrls) {
    for (const Json& saved : sources.savedUrls) {
      const std::optional<Json> object = saved;
      const QString url = text_of(object, "url").value_or(QString());
      if (url.isEmpty()) continue;
      const QString title = text_of(object, "title").value_or(QString());
      const auto state = state_of(url);
      VrLobbyEntry entry;
      entry.id = QStringLiteral("url:") + url;
      entry.title = title.trimmed().isEmpty() ? url : title;
      entry.source = url;
      entry.subtitle = url;
      entry.stereo = stereo_at(integer_of(object, "stereo").value_or(0));
      entry.coverage = coverage_at(integer_of(object, "coverage").value_or(0));
      entry.durationMs = integer_of(state, "durationMs");
      entry.positionMs = integer_of(state, "positionMs");
      entry.thumbnailUrl = text_of(state, "thumbnailUrl");
      entries.push_back(std::move(entry));
    }
  } else if (view.filter == VrLobbyFilter::recent) {
    for (const QString& key : sources.recentKeys) {
      const auto found = std::find_if(sources.libraryItems.begin(), sources.libraryItems.end(),
                                      [&](const VrVideoItem& item) { return item.path == key; });
      const VrVideoItem* item = found == sources.libraryItems.end() ? nullptr : &*found;
      const auto state = state_of(key);
      const NameFormat guess = detectFormatFromName(key);
      VrLobbyEntry entry;
      entry.id = QStringLiteral("recent:") + key;
      entry.title = item ? item->title : text_of(state, "title").value_or(bare_title(key));
      entry.subtitle = item ? last_component(item->folder) : QStringLiteral("Recent");
      entry.source = text_of(state, "streamUrl").value_or(key);
      if (item) entry.thumbnailPath = item->thumbnailPath;
      entry.thumbnailUrl = text_of(state, "thumbnailUrl");
      entry.durationMs =
          item && item->durationMs ? item->durationMs : integer_of(state, "durationMs");
      entry.positionMs = integer_of(state, "positionMs");
      if (item) entry.sizeBytes = item->sizeBytes;
      const auto stereo = integer_of(state, "stereo");
      const auto coverage = integer_of(state, "coverage");
      entry.stereo = stereo ? stereo_at(*stereo) : item ? item->stereo : guess.stereo;
      entry.coverage = coverage ? coverage_at(*coverage) : item ? item->coverage : guess.coverage;
      entries.push_back(std::move(entry));
    }
  } else {
    for (const VrVideoItem& item : sources.libraryItems) {
      if (view.filter == VrLobbyFilter::folder && view.selectedFolder &&
          item.folder != *view.selectedFolder) {
        continue;
      }
      VrLobbyEntry entry;
      entry.id = item.path;
      entry.source = item.path;
      entry.title = item.title;
      entry.subtitle = last_component(item.folder);
      entry.stereo = item.stereo;
      entry.coverage = item.coverage;
      entry.thumbnailPath = item.thumbnailPath;
      entry.durationMs = item.durationMs;
      entry.sizeBytes = item.sizeBytes;
      entry.positionMs = integer_of(state_of(item.path), "positionMs");
      entries.push_back(std::move(entry));
    }
  }
  const QString query = view.searchText.trimmed().toLower();
  if (!query.isEmpty()) {
    std::erase_if(entries, [&](const VrLobbyEntry& entry) { return !matches(entry, query); });
  }
  return entries;
}

SelectionFormat syncSelectionFormat(const VrLobbyEntry& entry, const VideoStateLookup& lookup) {
  const auto state = lookup ? lookup(entry.source) : std::nullopt;
  SelectionFormat format;
  const auto stereo = integer_of(state, "stereo");
  const auto coverage = integer_of(state, "coverage");
  format.stereo = stereo ? stereo_at(*stereo) : entry.stereo;
  if (format.stereo == StereoLayout::topBottom) format.stereo = StereoLayout::leftRight;
  format.coverage = coverage ? coverage_at(*coverage) : entry.coverage;
  return format;
}

QString filterTitle(VrLobbyFilter filter, const std::optional<QString>& selectedFolder) {
  switch (filter) {
    case VrLobbyFilter::folder:
      return selectedFolder ? last_component(*selectedFolder) : QStringLiteral("Folder");
    case VrLobbyFilter::remoteServer:
      return QStringLiteral("Remote Media Servers");
    case VrLobbyFilter::savedUrls:
      return QStringLiteral("Saved Stream URLs");
    case VrLobbyFilter::recent:
      return QStringLiteral("Recently Watched");
    case VrLobbyFilter::all:
      break;
  }
  return QStringLiteral("All VR Videos");
}

}  // namespace app::features::vr_video::lobby
