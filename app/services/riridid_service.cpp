// RiRididService, the process side: starts, the command line, watching the child, the stop.
#include "app/services/riridid_service.h"

#include <QFileInfo>
#include <QTimer>

#include <map>

#include <QCoro/QCoroTimer>

#include "app/core/dialogs/presenters.h"
#include "app/core/l10n/s.h"
#include "app/core/locator.h"
#include "app/services/gpu_probe.h"
#include "app/services/log.h"
#include "app/services/renderer_command.h"
#include "app/services/web_engine/cef_service.h"

namespace app::services {
namespace {

void present_error(const QString& text) { core::dialogs::Presenters::shared().presentError(text); }

QString ar_error(const QString& error) {
  return core::l10n::S::instance().format(QStringLiteral("arError"), QStringList{error});
}

QString native_text(const native::NativeError& error) {
  return QString::fromStdString(error.display());
}

tl::unexpected<core::Error> native_failure(const native::NativeError& error) {
  return core::fail(core::ErrorKind::Failed, native_text(error));
}

}  // namespace

RiRididService::RiRididService(native::NativeCoreApi& api, StorageService& storage,
                               FileService& files, RendererDelays delays, QObject* parent)
    : QObject(parent), api_(api), storage_(storage), files_(files), delays_(delays) {}

RiRididService::~RiRididService() { desktop_layout_.restore(); }

void RiRididService::setStarting(bool on) {
  if (is_starting_ == on) return;
  is_starting_ = on;
  Q_EMIT isStartingChanged();
}

void RiRididService::setCalibrating(bool on) {
  if (is_calibrating_ == on) return;
  is_calibrating_ = on;
  Q_EMIT isCalibratingChanged();
}

void RiRididService::setConnections(int count) {
  const bool was = isConnected();
  connections_ = std::max(count, 0);
  if (was != isConnected()) Q_EMIT isConnectedChanged();
}

void RiRididService::resetFlags() {
  // The renderers counted as connected still send their Disconnected when they end; those are
  // not to take away a connection that comes later.
  unseen_disconnects_ += connections_;
  setConnections(0);
  setStarting(false);
  setCalibrating(false);
}

QCoro::Task<void> RiRididService::startRiRididCore(QString feature, ArDevice device, bool basicMode,
                                                   common_kox::data::CliArgs args) {
  if (onFeatureStarted) onFeatureStarted(feature, device);
  setStarting(true);
  auto json = co_await api_.cli_args_stringify(args);
  if (!json) {
    present_error(ar_error(native_text(json.error())));
    setStarting(false);
    co_return;
  }
  if (!*json) {
    log()->error("Failed to stringify cli args");
    setStarting(false);
    co_return;
  }
  co_await stopRiRididProcessIfRunning(false, false);
  // Camera permission needs no request on this system: passthrough and hand tracking stay as set.
  StartPlan plan;
  plan.deviceType = args.use_native_3dof ? std::nullopt : std::optional(device.device_type);
  plan.startRecordJson = QString::fromStdString(**json);
  plan.basicMode = basicMode;
  plan.useNative3Dof = args.use_native_3dof;
  auto started = co_await _startRiRididProcess(std::move(plan));
  if (!started) {
    present_error(ar_error(started.error().text));
    setStarting(false);
  }
}

QCoro::Task<void> RiRididService::startArServer(QString feature, ArDevice device,
                                                ArServerType server, ArServerArgs serverArgs) {
  if (onFeatureStarted) onFeatureStarted(feature, device);
  setStarting(true);
  co_await stopRiRididProcessIfRunning(false, false);
  StartPlan plan;
  plan.deviceType = device.device_type;
  plan.server = std::pair(server, std::move(serverArgs));
  auto started = co_await _startRiRididProcess(std::move(plan));
  if (!started) {
    present_error(ar_error(started.error().text));
    setStarting(false);
  }
}

QCoro::Task<core::Result<void>> RiRididService::_startRiRididProcess(StartPlan plan) {
  const QString executable = files_.riRididBinary();
  if (!QFileInfo(executable).isFile()) {
    present_error(core::l10n::S::instance().format(QStringLiteral("arServerMissing"),
                                                   QStringList{executable}));
    setStarting(false);
    co_return core::Result<void>{};
  }
  plan.webEnginePath = co_await _webEngineFolder();
  auto words = co_await _getRiRididCommand(plan);
  if (!words) co_return tl::unexpected(words.error());
  // The runtime's folder goes in front of the renderer's search path.
  std::map<QString, QString> environment;
  if (plan.webEnginePath) {
    const QString inherited = qEnvironmentVariable("PATH");
    environment[QStringLiteral("PATH")] = inherited.isEmpty()
                                              ? *plan.webEnginePath
                                              : *plan.webEnginePath + QLatin1Char(':') + inherited;
  }
  log()->debug("Starting RiRidid with {}", words_text(*words).toStdString());
  auto process = std::make_unique<RendererProcess>();
  desktop_layout_.remember();
  auto pid = process->start(executable, *words, environment);
  if (!pid) {
    if (!process_ && stopping_.empty()) desktop_layout_.restore();
    co_return tl::unexpected(pid.error());
  }
  _handleRiRididProcess(std::move(process));
  co_return core::Result<void>{};
}

QCoro::Task<core::Result<QStringList>> RiRididService::_getRiRididCommand(const StartPlan& plan) {
  RendererCommandInputs in;
  in.startRecordJson = plan.startRecordJson;
  in.webEnginePath = plan.webEnginePath;
  in.assetsPath = files_.bundledRirididAssetsPath();
  if (plan.deviceType) {
    auto type = co_await api_.ar_device_type_to_json_string(*plan.deviceType);
    if (!type) co_return native_failure(type.error());
    in.deviceTypeJson = QString::fromStdString(*type);
  }
  if (!plan.useNative3Dof) {
    if (auto filter = co_await storage_.getImuFilterType()) {
      auto text = co_await api_.imu_filter_type_to_json_string(*filter);
      if (!text) co_return native_failure(text.error());
      in.imuFilterJson = QString::fromStdString(*text);
    }
  }
  ar_driver_utils::GlassesConfig config;
  ar_driver_utils::VitureConfig viture;
  viture.enable_6dof = plan.useNative3Dof ? false : storage_.use6dof();
  viture.use_raw_imu_mode = false;
  viture.sdk_path = files_.glassesSdkPath().toStdString();
  viture.enable_stat = enable_stat_;
  config.viture = viture;
  config.enable_camera_callback = false;
  auto glasses = co_await api_.glasses_config_to_json_string(config);
  if (!glasses) co_return native_failure(glasses.error());
  in.glassesConfigJson = QString::fromStdString(*glasses);
  in.useVulkan = co_await _getResolvedUseVulkan();
  in.dx12Compiler = storage_.dx12CompilerPreference();
  in.lowPowerGpu = storage_.useLowPowerGpu();
  in.passthroughMode = storage_.usePassthroughMode();
  in.handTracking = storage_.useHandTracking();
  in.basicMode = plan.basicMode;
  in.server = plan.server;
  co_return renderer_command(in);
}

QCoro::Task<std::optional<QString>> RiRididService::_webEngineFolder() {
  auto* cef = core::Locator::instance().find<web_engine::CefService>();
  if (cef == nullptr || !storage_.webAppsEnabled() || !cef->isSupported()) co_return std::nullopt;
  cef->checkInstallation();
  if (!cef->isCefAvailable() || cef->updateAvailable()) {
    const bool update = cef->updateAvailable();
    std::optional<QString> noArchive;
    if (co_await cef->promptDownloadDialog(update, noArchive)) cef->checkInstallation();
  }
  if (!cef->isCefAvailable()) co_return std::nullopt;
  co_return cef->getCefPath();
}

QCoro::Task<bool> RiRididService::_getResolvedUseVulkan() {
  const GpuBackendPreference preference = storage_.gpuBackendPreference();
  if (preference != GpuBackendPreference::auto_) co_return resolve_use_vulkan(preference, {});
  const auto supported = co_await _getSupportedGpuBackends();
  log()->debug("Supported GPU Backends: {}",
               supported ? supported->toString().toStdString() : std::string("null"));
  co_return resolve_use_vulkan(preference, supported);
}

QCoro::Task<std::optional<SupportedGpuBackends>> RiRididService::_getSupportedGpuBackends() {
  if (auto cached = storage_.supportedGpuBackends()) co_return cached;
  log()->info("Checking gpu backend");
  // Named first: GCC 12 can destroy a temporary argument of an awaited call twice.
  QString program = files_.riRididBinary();
  std::map<QString, QString> environment;
  auto probe =
      co_await check_gpu_backend(std::move(program), std::move(environment), delays_.gpuProbeLimit);
  if (!probe) {
    log()->error("Failed to check gpu backend");
    co_return std::nullopt;
  }
  auto supported = supported_from_probe(probe->object);
  if (!supported) {
    log()->error("No gpu backend found");
    co_return std::nullopt;
  }
  storage_.setSupportedGpuBackends(supported);
  co_return supported;
}

void RiRididService::_handleRiRididProcess(std::unique_ptr<RendererProcess> process) {
  const std::int64_t pid = process->pid();
  const auto identity = process_identity(pid);
  storage_.setRendererProcessId(
      StoredRendererProcess{pid, identity ? std::optional(identity->startTime) : std::nullopt});
  log()->info("RiRididProcess id: {}", pid);
  RendererProcess* watched = process.get();
  last_line_.clear();
  connect(watched, &RendererProcess::outputLine, this, [this, watched](const QString& line) {
    log()->info("Stdout {}", line.toStdString());
    if (process_.get() == watched && !line.trimmed().isEmpty()) last_line_ = line.trimmed();
  });
  connect(watched, &RendererProcess::errorLine, this, [this, watched](const QString& line) {
    _handleRiRididError(line);
    if (process_.get() == watched && !line.trimmed().isEmpty()) last_line_ = line.trimmed();
  });
  connect(watched, &RendererProcess::exited, this, [this, watched](std::int64_t pid, int code) {
    if (process_.get() == watched) {
      log()->info("RiRididExitCode: {}", code);
      process_.release()->deleteLater();
      storage_.setRendererProcessId(std::nullopt);
      resetFlags();
      if (stopping_.empty()) desktop_layout_.restore();
      Q_EMIT rendererEnded(code, last_line_);
      return;
    }
    log()->info("Ignoring RiRididExitCode from stale process {} (current {})", pid,
                process_ ? std::to_string(process_->pid()) : std::string("null"));
    for (auto it = stopping_.begin(); it != stopping_.end(); ++it) {
      if (it->get() == watched) {
        it->release()->deleteLater();
        stopping_.erase(it);
        break;
      }
    }
    if (!process_ && stopping_.empty()) desktop_layout_.restore();
  });
  process_ = std::move(process);
}

void RiRididService::_handleRiRididError(const QString& line) {
  log()->debug("StdErr: {}", line.toStdString());
  if (line.contains(QStringLiteral("panicked"))) {
    core::dialogs::Presenters::shared().presentErrorDialog(core::dialogs::error_value(line));
  }
}

QCoro::Task<void> RiRididService::stopRiRididProcessIfRunning(bool removeVirtualDisplays,
                                                              bool resetUi) {
  if (resetUi) resetFlags();
  bool failed = false;
  if (const auto stored = storage_.rendererProcessId(); stored && stored->pid != processId()) {
    log()->info("Killing stale RiRidid process: {}", stored->pid);
    storage_.setRendererProcessId(std::nullopt);
    // A stored id may by now name any process of the user: only our renderer is killed.
    if (is_our_process(stored->pid, stored->startTime, files_.riRididBinary())) {
      if (auto killed = kill_process_tree(stored->pid); !killed) {
        log()->error("Error stopping RiRidid process: {}", killed.error().text);
        failed = true;
      } else {
        co_await QCoro::sleepFor(delays_.staleKill);
      }
    } else {
      log()->info("Stored process {} is no longer the renderer; left alone", stored->pid);
    }
  }
  if (!failed && process_) {
    if (auto killed = process_->kill(); !killed) {
      log()->error("Error stopping RiRidid process: {}", killed.error().text);
    }
    stopping_.push_back(std::move(process_));
    storage_.setRendererProcessId(std::nullopt);
  }
  if (removeVirtualDisplays) Q_EMIT removeAllDisplaysRequested();
}

}  // namespace app::services
