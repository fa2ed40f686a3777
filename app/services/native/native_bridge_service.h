#pragma once
// NativeBridgeService: the app's one owner of the long-lived native services (glasses, virtual
// displays, capture targets, virtual gamepad) and of the state the screens build on: the glasses
// found over USB, the connected device, the system's monitors merged with the user's capture
// settings, and the monitor the connected glasses show.

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QCoro/QCoroTask>

#include "app/services/native/native_core_api.h"
#include "app/services/native/renderer_link.h"

namespace app::services {
class StorageService;
}

namespace app::services::native {

class VirtualDisplayService;

using common_kox::data::RenderingWindow;

class NativeBridgeService : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool isVirtualDisplaySupported READ isVirtualDisplaySupported NOTIFY
                 isVirtualDisplaySupportedChanged)

 public:
  NativeBridgeService(NativeCoreApi& api, StorageService& storage, QObject* parent = nullptr);

  /// Makes the native services, subscribes to USB changes and display changes, loads the known
  /// monitor names and the virtual display support, starts the first refreshes and the two
  /// reactions. A failed native call fails it (and with it the start-up).
  QCoro::Task<NativeResult<void>> init(RendererLink& link);

  // ---- state ----
  const std::vector<ArDevice>& arDevices() const { return arDevices_; }
  const std::optional<ArDevice>& selectedDevice() const { return selectedDevice_; }
  void setSelectedDevice(std::optional<ArDevice> device);
  const std::optional<RenderingWindow>& selectedMonitor() const { return selectedMonitor_; }
  void setSelectedMonitor(std::optional<RenderingWindow> monitor);
  const std::vector<RenderingWindow>& renderingWindows() const { return renderingWindows_; }
  /// Publishes a whole new monitor list (the provisioning steps set the enabled flags).
  void setRenderingWindows(std::vector<RenderingWindow> windows);
  const std::vector<RenderingWindow>& pickedTargets() const { return pickedTargets_; }
  void setPickedTargets(std::vector<RenderingWindow> targets);
  /// The monitors that can become virtual screens: all but the glasses' own; none when virtual
  /// displays are not supported.
  std::vector<RenderingWindow> riRididRenderingWindows() const;
  bool isVirtualDisplaySupported() const { return isVirtualDisplaySupported_; }
  const std::vector<std::string>& knownMonitorNames() const { return knownMonitorNames_; }

  /// The bridged calls this service makes.
  NativeCoreApi& api() const { return api_; }

  // ---- handles (owned for the life of the process) ----
  const GlassesServiceHandle& glassesService() const { return glassesService_; }
  const VirtualDisplayHandle& virtualDisplay() const { return virtualDisplay_; }
  const ScapServiceHandle& scapService() const { return scapService_; }
  const VigemServiceHandle& vigemService() const { return vigemService_; }

  // ---- operations ----
  QCoro::Task<NativeResult<std::vector<ArDevice>>> refreshArDevices();
  QCoro::Task<NativeResult<ArDevice>> loadOpenXrDevice();
  QCoro::Task<NativeResult<ArDevice>> loadVirtualGlasses();
  QCoro::Task<NativeResult<ArDevice>> loadRemoteDevice(QString address);
  QCoro::Task<NativeResult<std::vector<RenderingWindow>>> getRenderingWindows();
  QCoro::Task<void> refreshAvailableMonitors();
  void updateRenderingWindow(const RenderingWindow& window);
  int getRenderingWindowIndex(const RenderingWindow& window) const;
  QCoro::Task<void> removeRenderingWindow(RenderingWindow window);
  QCoro::Task<void> removeAllPickedTargets();
  std::optional<RenderingWindow> loadSelectedDisplayForGlasses(const ArDevice& device);
  void setSelectedDisplayForGlasses(const ArDevice& device, std::optional<RenderingWindow> monitor);
  /// The glasses' monitor with its position in the fresh monitor list, counted from 1.
  QCoro::Task<std::optional<std::pair<RenderingWindow, int>>> getDisplayIndexForGlasses(
      ArDevice device);
  /// Goes to the home screen, then (after the next frame) clears the device and the monitor,
  /// which stops a running renderer.
  void disconnectDevice(const ArDevice& device);
  QCoro::Task<bool> isTestSigningActive();
  /// Starts `path` elevated in its own folder; any failure is "Failed to install drivers".
  QCoro::Task<NativeResult<void>> runCommandAsAdmin(QString path);
  QCoro::Task<NativeResult<std::vector<UsbDevice>>> listUsbDevices();
  /// The devices as native_core writes them for a report: a JSON array of objects.
  QCoro::Task<NativeResult<std::string>> usbDevicesToJson(std::vector<UsbDevice> devices);
  /// Whether the glasses track 3DoF themselves in their ultrawide mode.
  QCoro::Task<NativeResult<bool>> hasNativeUltrawideAnd3Dof(ArDevice device);

  /// Who removes the virtual display behind a monitor (set by VirtualDisplayService::init).
  void setVirtualDisplayService(VirtualDisplayService* service) {
    virtualDisplayService_ = service;
  }
  /// How the app goes to its home screen (the shell's router).
  void setNavigateHome(std::function<void()> navigate) { navigateHome_ = std::move(navigate); }
  /// Runs one display-change event (the system's signals call this too).
  void onScreenEvent(const QString& type);

 Q_SIGNALS:
  void arDevicesChanged();
  void selectedDeviceChanged();
  void selectedMonitorChanged();
  void renderingWindowsChanged();
  void pickedTargetsChanged();
  void riRididRenderingWindowsChanged();
  void isVirtualDisplaySupportedChanged();

 private:
  QCoro::Task<NativeResult<ArDevice>> addPseudoDevice(NativeTask<ArDevice> fetch);
  /// Adds the device to the list unless one with its id is there.
  void listPseudoDevice(const ArDevice& device);
  void onGlassesUsbList(const std::vector<ArDevice>& devices);
  void watchScreens();
  void checkSelectedMonitor();
  void guardSession();

  NativeCoreApi& api_;
  StorageService& storage_;
  RendererLink* link_ = nullptr;
  VirtualDisplayService* virtualDisplayService_ = nullptr;
  std::function<void()> navigateHome_;

  GlassesServiceHandle glassesService_;
  VirtualDisplayHandle virtualDisplay_;
  ScapServiceHandle scapService_;
  VigemServiceHandle vigemService_;
  bool isVirtualDisplaySupported_ = true;
  std::vector<ArDevice> arDevices_;
  std::optional<ArDevice> selectedDevice_;
  std::optional<RenderingWindow> selectedMonitor_;
  std::vector<RenderingWindow> renderingWindows_;
  std::vector<RenderingWindow> pickedTargets_;
  std::vector<std::string> knownMonitorNames_;
};

}  // namespace app::services::native
