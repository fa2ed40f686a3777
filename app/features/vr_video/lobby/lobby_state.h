#pragma once
// The lobby's state behind its screen: settings and lists read from storage, the library scan,
// the entries of the current filter and search, the selection and its format, and the saved
// media servers with one client each.

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QCoro/QCoroTask>

#include "app/features/vr_video/lobby/lobby_entries.h"
#include "app/features/vr_video/lobby/video_library_service.h"
#include "app/features/vr_video/remote/remote_media_client.h"

namespace app::services {
class StorageService;
}

namespace app::features::vr_video::lobby {

class VrVideoLobbyState : public QObject {
  Q_OBJECT

 public:
  using ClientMaker =
      std::function<std::unique_ptr<remote::RemoteMediaClient>(const remote::RemoteServerConfig&)>;

  VrVideoLobbyState(services::StorageService& storage,
                    std::unique_ptr<VrVideoLibraryService> library, ClientMaker makeClient = {},
                    QObject* parent = nullptr);
  ~VrVideoLobbyState() override;

  /// Settings, lists and servers from storage, then a library scan (not awaited).
  void loadInitialState();
  /// One scan at a time; the first one that finds entries selects the first of them.
  QCoro::Task<void> refreshLibrary();
  std::vector<VrLobbyEntry> buildEntries() const;
  QString currentFilterTitle() const { return filterTitle(filter_, selectedFolder_); }

  void chooseFilter(VrLobbyFilter filter);
  void chooseFolder(const QString& folder);
  void setSearchText(const QString& text);
  void select(const VrLobbyEntry& entry);
  /// Takes the entry's format into the selection without selecting it.
  void takeFormatOf(const VrLobbyEntry& entry);
  /// Re-read after a launch or a change of the saved addresses.
  void reloadRecentKeys();
  void reloadSavedUrls();
  /// Adds a picked folder (an empty path does nothing), shows it and rescans.
  QCoro::Task<void> addFolder(QString path);
  /// Saves a signed-in server, makes its client and shows it.
  void addRemoteServer(const remote::RemoteServerConfig& config);
  void removeRemoteServer(const QString& id);
  void selectServer(const QString& id);

  const QStringList& folders() const { return folders_; }
  const QStringList& recentKeys() const { return recentKeys_; }
  const std::vector<nlohmann::ordered_json>& savedUrls() const { return savedUrls_; }
  const std::vector<VrVideoItem>& libraryItems() const { return libraryItems_; }
  bool scanning() const { return scanning_; }
  VrLobbyFilter filter() const { return filter_; }
  const std::optional<QString>& selectedFolder() const { return selectedFolder_; }
  const std::optional<VrLobbyEntry>& selectedEntry() const { return selectedEntry_; }
  StereoLayout selectedStereo() const { return selectedStereo_; }
  SphereCoverage selectedCoverage() const { return selectedCoverage_; }
  void setSelectedStereo(StereoLayout stereo);
  void setSelectedCoverage(SphereCoverage coverage);
  const std::vector<remote::RemoteServerConfig>& remoteServers() const { return remoteServers_; }
  remote::RemoteMediaClient* client(const QString& serverId) const;
  const std::optional<QString>& selectedServerId() const { return selectedServerId_; }
  bool settingsOpen() const { return settingsOpen_; }
  void setSettingsOpen(bool open);
  double lobbyFov() const { return lobbyFov_; }
  double lobbyDistance() const { return lobbyDistance_; }
  bool swapAxes() const { return swapAxes_; }
  bool invertPitch() const { return invertPitch_; }
  bool invertYaw() const { return invertYaw_; }
  /// Each setting takes effect at once and is stored under its key.
  void setLobbyFov(double degrees);
  void setLobbyDistance(double distance);
  void setSwapAxes(bool on);
  void setInvertPitch(bool on);
  void setInvertYaw(bool on);

 Q_SIGNALS:
  /// Anything the screen shows changed.
  void changed();

 private:
  VideoStateLookup stateLookup() const;
  void readServers();
  void applyFormatOf(const VrLobbyEntry& entry);
  void syncSelection(const VrLobbyEntry& entry);

  services::StorageService& storage_;
  std::unique_ptr<VrVideoLibraryService> library_;
  ClientMaker makeClient_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  QStringList folders_;
  std::vector<VrVideoItem> libraryItems_;
  QStringList recentKeys_;
  std::vector<nlohmann::ordered_json> savedUrls_;
  bool scanning_ = false;
  VrLobbyFilter filter_ = VrLobbyFilter::all;
  std::optional<QString> selectedFolder_;
  QString searchText_;
  std::vector<remote::RemoteServerConfig> remoteServers_;
  std::map<QString, std::unique_ptr<remote::RemoteMediaClient>> remoteClients_;
  std::optional<QString> selectedServerId_;
  std::optional<VrLobbyEntry> selectedEntry_;
  StereoLayout selectedStereo_ = StereoLayout::mono;
  SphereCoverage selectedCoverage_ = SphereCoverage::full;
  bool settingsOpen_ = false;
  double lobbyFov_ = 82;
  double lobbyDistance_ = 1.1;
  bool swapAxes_ = false;
  bool invertPitch_ = false;
  bool invertYaw_ = false;
};

}  // namespace app::features::vr_video::lobby
