#pragma once
// The rows of the lobby: library files, recent videos and saved stream addresses turned into one
// kind of entry for the current filter and search text, and the format a selection starts with.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/features/vr_video/lobby/video_library_service.h"

namespace app::features::vr_video::lobby {

enum class VrLobbyFilter { all, folder, remoteServer, savedUrls, recent };

struct VrLobbyEntry {
  QString id;
  QString title;
  QString source;
  StereoLayout stereo = StereoLayout::mono;
  SphereCoverage coverage = SphereCoverage::full;
  QString subtitle;
  std::optional<QString> thumbnailPath;
  std::optional<QString> thumbnailUrl;
  std::optional<std::int64_t> durationMs;
  std::optional<std::int64_t> positionMs;
  std::optional<std::int64_t> sizeBytes;

  /// "2 KB", "1.5 MB", "2.00 GB"; empty without a positive size.
  QString formattedSize() const;
  /// "05:07" under an hour, else "1:02:03"; empty without a positive duration.
  QString formattedDuration() const;
  /// Position over duration in 0..1; 0 when either is missing or below 1.
  double watchProgress() const;
};

/// "mm:ss" under an hour, else "h:mm:ss"; empty for none or not positive.
QString format_duration(std::optional<std::int64_t> ms);

/// A whole number of a stored JSON object, tolerant of floats and out-of-range values; none when
/// absent or not a number.
std::optional<std::int64_t> integer_of(const std::optional<nlohmann::ordered_json>& object,
                                       const char* key);

/// The stored per-video state of a storage key (a JSON object), or none.
using VideoStateLookup = std::function<std::optional<nlohmann::ordered_json>(const QString& key)>;

struct LobbySources {
  const std::vector<VrVideoItem>& libraryItems;
  const QStringList& recentKeys;
  const std::vector<nlohmann::ordered_json>& savedUrls;
  VideoStateLookup state;
};

struct LobbyView {
  VrLobbyFilter filter = VrLobbyFilter::all;
  std::optional<QString> selectedFolder;
  QString searchText;
};

std::vector<VrLobbyEntry> buildEntries(const LobbySources& sources, const LobbyView& view);

struct SelectionFormat {
  StereoLayout stereo = StereoLayout::mono;
  SphereCoverage coverage = SphereCoverage::full;
};

/// The stored format of the entry's source when there is one, else the entry's; top-bottom
/// becomes side-by-side, the only stereo choice the lobby offers.
SelectionFormat syncSelectionFormat(const VrLobbyEntry& entry, const VideoStateLookup& state);

/// "All VR Videos", the selected folder's name (or "Folder"), "Remote Media Servers", …
QString filterTitle(VrLobbyFilter filter, const std::optional<QString>& selectedFolder);

/// The last path component ("a/b/c" gives "c").
QString last_component(const QString& path);

}  // namespace app::features::vr_video::lobby
