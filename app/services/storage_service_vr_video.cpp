// The VR video keys of StorageService: per-video playback state and the lists with their own
// update rules. Broken stored values here read as empty and are skipped, never removed.
#include <QDateTime>

#include <algorithm>

#include "app/services/data_protection.h"
#include "app/services/storage_service.h"

namespace app::services {
namespace {

using Json = StorageService::Json;

constexpr auto kPerVideoState = "vr_video_per_video_state";
constexpr auto kRecentList = "vr_video_recent_list";
constexpr auto kSavedUrls = "vr_video_saved_urls";
constexpr auto kRemoteServers = "vr_video_remote_servers";
constexpr auto kFolders = "vr_video_folders";
constexpr auto kLobbyDistance = "vr_video_lobby_distance";
constexpr auto kLobbyFov = "vr_video_lobby_fov";
constexpr auto kInvertYaw = "vr_video_invert_yaw";
constexpr auto kInvertPitch = "vr_video_invert_pitch";
constexpr auto kSwapAxes = "vr_video_swap_axes";
constexpr auto kPrefer3dLobby = "vr_video_prefer_3d_lobby";
constexpr auto kLastPath = "vr_video_last_path";
constexpr auto kLastStereo = "vr_video_last_stereo";
constexpr auto kLastCoverage = "vr_video_last_coverage";

constexpr std::size_t kMaxRecent = 20;
constexpr std::size_t kMaxSavedUrls = 30;
constexpr std::size_t kMaxVideoStates = 100;

Json parse(const QString& text) {
  return Json::parse(text.toStdString(), nullptr, /*allow_exceptions=*/false);
}

std::string compact(const Json& json) {
  return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The stored items that are JSON objects, in order.
std::vector<Json> objects_of(const std::optional<QStringList>& items) {
  std::vector<Json> objects;
  if (!items) return objects;
  for (const QString& item : *items) {
    Json json = parse(item);
    if (json.is_object()) objects.push_back(std::move(json));
  }
  return objects;
}

QStringList texts_of(const std::vector<Json>& objects) {
  QStringList items;
  for (const Json& object : objects) items.push_back(QString::fromStdString(compact(object)));
  return items;
}

bool member_equals(const Json& object, const char* member, const Json& value) {
  const auto it = object.find(member);
  return it != object.end() && *it == value;
}

std::int64_t updated_at(const Json& state) {
  if (!state.is_object()) return 0;
  const auto it = state.find("updatedAt");
  return it != state.end() && it->is_number_integer() ? it->get<std::int64_t>() : 0;
}

// These values can hold media-server addresses whose query carries an access token, so they are
// kept sealed; a stored text that does not unseal is the plain value of an older version.
Json read_states(const std::optional<QString>& text) {
  if (!text) return Json::object();
  Json states = parse(unprotect_text(*text));
  return states.is_object() ? states : Json::object();
}

}  // namespace

Json StorageService::vrVideoStates() const {
  return read_states(preferences().get_text(kPerVideoState));
}

std::optional<Json> StorageService::getVrVideoState(const QString& key) const {
  const Json states = vrVideoStates();
  const auto it = states.find(key.toStdString());
  if (it == states.end() || !it->is_object()) return std::nullopt;
  return *it;
}

void StorageService::saveVrVideoState(const QString& key, std::int64_t coverage,
                                      std::optional<std::int64_t> durationMs, std::int64_t stereo,
                                      std::optional<std::int64_t> positionMs,
                                      const std::optional<QString>& title,
                                      const std::optional<QString>& thumbnailUrl,
                                      const std::optional<QString>& streamUrl) {
  Json states = read_states(preferences().get_text(kPerVideoState));
  const std::string name = key.toStdString();
  Json state = Json::object();
  if (const auto it = states.find(name); it != states.end() && it->is_object()) state = *it;
  if (positionMs) state["positionMs"] = *positionMs;
  if (durationMs) state["durationMs"] = *durationMs;
  state["stereo"] = stereo;
  state["coverage"] = coverage;
  if (title && !title->trimmed().isEmpty()) state["title"] = title->trimmed().toStdString();
  if (thumbnailUrl && !thumbnailUrl->isEmpty()) state["thumbnailUrl"] = thumbnailUrl->toStdString();
  if (streamUrl && !streamUrl->isEmpty()) state["streamUrl"] = streamUrl->toStdString();
  state["updatedAt"] = QDateTime::currentMSecsSinceEpoch();
  states[name] = std::move(state);

  if (states.size() > kMaxVideoStates) {
    std::vector<std::pair<std::string, Json>> entries;
    for (auto& [member, value] : states.items()) entries.emplace_back(member, value);
    // Stable, so that among equal times the older entries keep their order; the one just saved
    // carries the newest time and always survives.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
      return updated_at(a.second) > updated_at(b.second);
    });
    entries.resize(kMaxVideoStates);
    Json kept = Json::object();
    for (auto& [member, value] : entries) kept[member] = std::move(value);
    states = std::move(kept);
  }
  (void)preferences().set_text(kPerVideoState,
                               protect_text(QString::fromStdString(compact(states))));
}

QStringList StorageService::vrVideoRecentList() const {
  QStringList recent = preferences().get_text_list(kRecentList).value_or(QStringList());
  for (QString& key : recent) key = unprotect_text(key);
  return recent;
}

void StorageService::addVrVideoRecent(const QString& key) {
  QStringList recent = vrVideoRecentList();
  recent.removeAll(key);
  recent.prepend(key);
  while (static_cast<std::size_t>(recent.size()) > kMaxRecent) recent.removeLast();
  for (QString& item : recent) item = protect_text(item);
  (void)preferences().set_text_list(kRecentList, recent);
}

std::vector<Json> StorageService::vrVideoSavedUrls() const {
  return objects_of(preferences().get_text_list(kSavedUrls));
}

void StorageService::saveVrVideoUrl(const QString& url, const QString& title, std::int64_t stereo,
                                    std::int64_t coverage) {
  const Json url_value = url.toStdString();
  std::vector<Json> saved = vrVideoSavedUrls();
  std::erase_if(saved, [&](const Json& item) { return member_equals(item, "url", url_value); });
  Json item = {{"url", url_value}};
  if (!title.trimmed().isEmpty()) item["title"] = title.trimmed().toStdString();
  item["stereo"] = stereo;
  item["coverage"] = coverage;
  saved.insert(saved.begin(), std::move(item));
  if (saved.size() > kMaxSavedUrls) saved.resize(kMaxSavedUrls);
  (void)preferences().set_text_list(kSavedUrls, texts_of(saved));
}

void StorageService::removeVrVideoSavedUrl(const QString& url) {
  const Json url_value = url.toStdString();
  std::vector<Json> saved = vrVideoSavedUrls();
  std::erase_if(saved, [&](const Json& item) { return member_equals(item, "url", url_value); });
  (void)preferences().set_text_list(kSavedUrls, texts_of(saved));
}

std::vector<Json> StorageService::vrVideoRemoteServers() const {
  return objects_of(preferences().get_text_list(kRemoteServers));
}

void StorageService::saveVrVideoRemoteServer(const Json& server) {
  std::vector<Json> servers = vrVideoRemoteServers();
  if (server.is_object()) {
    if (const auto id = server.find("id"); id != server.end()) {
      std::erase_if(servers, [&](const Json& item) { return member_equals(item, "id", *id); });
    }
  }
  servers.push_back(server);
  (void)preferences().set_text_list(kRemoteServers, texts_of(servers));
}

void StorageService::removeVrVideoRemoteServer(const Json& id) {
  std::vector<Json> servers = vrVideoRemoteServers();
  std::erase_if(servers, [&](const Json& item) { return member_equals(item, "id", id); });
  (void)preferences().set_text_list(kRemoteServers, texts_of(servers));
}

QStringList StorageService::vrVideoFolders() const {
  return preferences().get_text_list(kFolders).value_or(QStringList());
}

void StorageService::addVrVideoFolder(const QString& path) {
  QStringList folders = vrVideoFolders();
  if (folders.contains(path)) return;
  folders.append(path);
  (void)preferences().set_text_list(kFolders, folders);
}

double StorageService::vrVideoLobbyDistance() const {
  return preferences().get_double(kLobbyDistance).value_or(1.1);
}
void StorageService::setVrVideoLobbyDistance(double distance) {
  (void)preferences().set_double(kLobbyDistance, distance);
}
double StorageService::vrVideoLobbyFov() const {
  return preferences().get_double(kLobbyFov).value_or(82.0);
}
void StorageService::setVrVideoLobbyFov(double degrees) {
  (void)preferences().set_double(kLobbyFov, degrees);
}
bool StorageService::vrVideoInvertYaw() const { return flag(kInvertYaw, false); }
void StorageService::setVrVideoInvertYaw(bool on) { (void)preferences().set_bool(kInvertYaw, on); }
bool StorageService::vrVideoInvertPitch() const { return flag(kInvertPitch, false); }
void StorageService::setVrVideoInvertPitch(bool on) {
  (void)preferences().set_bool(kInvertPitch, on);
}
bool StorageService::vrVideoSwapAxes() const { return flag(kSwapAxes, false); }
void StorageService::setVrVideoSwapAxes(bool on) { (void)preferences().set_bool(kSwapAxes, on); }
bool StorageService::vrVideoPrefer3dLobby() const { return flag(kPrefer3dLobby, false); }
void StorageService::setVrVideoPrefer3dLobby(bool on) {
  (void)preferences().set_bool(kPrefer3dLobby, on);
}
void StorageService::vrVideoLastPath(const QString& key) {
  (void)preferences().set_text(kLastPath, protect_text(key));
}
void StorageService::vrVideoLastStereo(std::int64_t stereo) {
  (void)preferences().set_int(kLastStereo, stereo);
}
void StorageService::vrVideoLastCoverage(std::int64_t coverage) {
  (void)preferences().set_int(kLastCoverage, coverage);
}

}  // namespace app::services
