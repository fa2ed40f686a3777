#pragma once
// The owner of the renderer: it starts xr_stage with the command line built from the UI's
// settings, watches its output and exit, stops it (also one left over from an earlier run), and
// serves the UI link through native_core: the renderer's messages become the flags and values
// screens watch, and screens send their commands through it.

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QCoro/QCoroTask>

#include "app/services/ar_server.h"
#include "app/services/desktop_layout_keeper.h"
#include "app/services/file_service.h"
#include "app/services/native/native_core_api.h"
#include "app/services/native/virtual_display_tables.h"
#include "app/services/renderer_process.h"
#include "app/services/storage_service.h"
#include "shared/common_kox/data/cli_args.h"
#include "shared/ipc_messages/client_message.h"
#include "shared/ipc_messages/server_message.h"

namespace app::services {

/// The fixed waits of the service; tests shorten them.
struct RendererDelays {
  std::chrono::milliseconds ipcServerStart{1000};
  std::chrono::milliseconds staleKill{100};
  std::chrono::milliseconds gpuProbeLimit{10000};
};

class RiRididService : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool isConnected READ isConnected NOTIFY isConnectedChanged)
  Q_PROPERTY(bool isStarting READ isStarting NOTIFY isStartingChanged)
  Q_PROPERTY(bool isCalibrating READ isCalibrating NOTIFY isCalibratingChanged)

 public:
  using ArDevice = native::ArDevice;

  RiRididService(native::NativeCoreApi& api, StorageService& storage, FileService& files,
                 RendererDelays delays = {}, QObject* parent = nullptr);
  ~RiRididService() override;

  // ---- the UI link ----
  /// Creates the link server object; the server itself starts `ipcServerStart` later.
  QCoro::Task<RiRididService*> init();
  /// Hands `message` to the link server for every connected renderer; never fails to the caller.
  QCoro::Task<void> sendMessageToRiRidid(ipc_messages::ServerMessage message);
  /// Asks a connected renderer for its glasses settings.
  QCoro::Task<void> syncGlassesSettingsFromRiRidid();

  bool isConnected() const { return connections_ > 0; }
  bool isStarting() const { return is_starting_; }
  bool isCalibrating() const { return is_calibrating_; }
  const std::optional<ar_driver_utils::GlassesSettingsUpdate>& glassesSettings() const {
    return glasses_settings_;
  }
  const std::vector<common_kox::data::ImmersiveAsset>& immersiveAssets() const {
    return immersive_assets_;
  }
  /// Sets the environment assets of later starts; the list is stored at once.
  void setImmersiveAssets(std::vector<common_kox::data::ImmersiveAsset> assets);
  /// Reloads the stored list without assets whose file is gone, and stores that.
  void refreshImmersiveAssets();
  bool enableStat() const { return enable_stat_; }

  // ---- the renderer process ----
  /// Starts an AR-space session with the selected glasses on `monitors` (none: the enabled
  /// ones), optionally a saved setup or a fixed grid.
  QCoro::Task<void> startFreeSetupRiRidid(
      QString feature, std::optional<std::vector<common_kox::data::RenderingWindow>> monitors = {},
      std::optional<QString> riRididDisplaySetup = {},
      std::optional<std::pair<std::int32_t, std::int32_t>> fixedRowColumn = {},
      bool basicMode = false, bool useNative3Dof = false);
  /// Starts a fixed layout of displays of one size, creating the displays it lacks.
  QCoro::Task<void> startFixedSetupRiRidid(native::DisplayFixedSetupType layout,
                                           std::pair<std::uint32_t, std::uint32_t> size,
                                           bool useNative3Dof);
  /// Starts a saved display setup, one display per saved window.
  QCoro::Task<void> startWithDisplayCount(
      std::pair<QString, std::vector<common_kox::data::RenderingWindow>> setup);
  /// The second half of every AR-space start, given the checked device and start record.
  QCoro::Task<void> startRiRididCore(QString feature, ArDevice device, bool basicMode,
                                     common_kox::data::CliArgs args);
  /// Starts the renderer in a headless server mode.
  QCoro::Task<void> startArServer(QString feature, ArDevice device, ArServerType server,
                                  ArServerArgs serverArgs);
  /// Stops the renderer, and first any renderer of an earlier run whose id is still stored.
  QCoro::Task<void> stopRiRididProcessIfRunning(bool removeVirtualDisplays = false,
                                                bool resetUi = true);
  /// The current renderer's process id, 0 when none runs.
  std::int64_t processId() const { return process_ ? process_->pid() : 0; }

  // Listeners of what carries records (plain callbacks: the records are no Qt meta types).
  using FusionListener = std::function<void(const ar_driver_utils::FusionEvent&)>;
  /// Every glasses event added from now on, delivered on a later turn of the event loop while
  /// the returned subscription is kept; events nobody listens to are lost.
  std::shared_ptr<void> fusionEvents(FusionListener listener);
  /// A start was made for a feature with a device (for usage analytics).
  std::function<void(const QString& feature, const ArDevice& device)> onFeatureStarted;
  /// The renderer asks for a virtual display like `monitor`, or to remove the one behind it.
  std::function<void(const common_kox::data::RenderingWindow& monitor)> onCopyDisplay;
  std::function<void(const common_kox::data::RenderingWindow& monitor)> onRemoveDisplay;

 Q_SIGNALS:
  void isConnectedChanged();
  void isStartingChanged();
  void isCalibratingChanged();
  void glassesSettingsChanged();
  void immersiveAssetsChanged();
  // The renderer's requests for the virtual-display service and the app mover.
  void addDisplayRequested(std::uint32_t width, std::uint32_t height);
  void removeAllDisplaysRequested();
  void bringAppToCurrentDisplayRequested();
  /// The current renderer ended with `code`; `lastLine` is the last line it wrote (its reason).
  void rendererEnded(int code, const QString& lastLine);

 private:
  struct StartPlan {
    std::optional<ar_driver_utils::ArDeviceType> deviceType;
    std::optional<QString> startRecordJson;
    bool basicMode = false;
    std::optional<std::pair<ArServerType, ArServerArgs>> server;
    bool useNative3Dof = false;
    std::optional<QString> webEnginePath;
  };

  QCoro::Task<void> _startIpcServer();
  void _handleRiRididMessage(const ipc_messages::ClientMessage& message);
  void _handleVitureReportStat(bool sent);
  /// Starts the renderer; an error text when that failed.
  QCoro::Task<core::Result<void>> _startRiRididProcess(StartPlan plan);
  QCoro::Task<core::Result<QStringList>> _getRiRididCommand(const StartPlan& plan);
  /// The browser-engine runtime for web apps, offered for download when missing or outdated;
  /// none while web apps are off or no runtime is available.
  QCoro::Task<std::optional<QString>> _webEngineFolder();
  QCoro::Task<bool> _getResolvedUseVulkan();
  QCoro::Task<std::optional<SupportedGpuBackends>> _getSupportedGpuBackends();
  void _handleRiRididProcess(std::unique_ptr<RendererProcess> process);
  void _handleRiRididError(const QString& line);
  void setStarting(bool on);
  void setCalibrating(bool on);
  void setConnections(int count);
  void resetFlags();

  native::NativeCoreApi& api_;
  StorageService& storage_;
  FileService& files_;
  RendererDelays delays_;
  std::unique_ptr<RendererProcess> process_;
  /// Processes killed but not yet ended; kept until their exit arrives.
  std::vector<std::unique_ptr<RendererProcess>> stopping_;
  /// The displays as they were before the renderer ran, put back once no renderer runs.
  DesktopLayoutKeeper desktop_layout_;
  /// The current renderer's last line of output.
  QString last_line_;
  int connections_ = 0;
  int unseen_disconnects_ = 0;
  bool is_starting_ = false;
  bool is_calibrating_ = false;
  std::vector<common_kox::data::ImmersiveAsset> immersive_assets_;
  std::optional<ar_driver_utils::GlassesSettingsUpdate> glasses_settings_;
  bool enable_stat_ = true;
  native::SocketServiceHandle server_service_;
  native::NativeStream<ipc_messages::ClientMessage> client_messages_;
  std::vector<std::weak_ptr<FusionListener>> fusion_listeners_;
};

}  // namespace app::services
