#pragma once
// VirtualDisplayService: adds a virtual display and waits until the system shows it as a
// monitor, removes one or all of them and tells the renderer which panels to open or close; and
// the provisioning steps that make sure a start has the displays it needs.

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <QCoro/QCoroTask>

#include "app/services/native/native_bridge_service.h"
#include "app/services/native/virtual_display_driver_program.h"
#include "app/services/native/virtual_display_tables.h"

namespace app::services::native {

/// The waits of the provisioning; tests shorten them.
struct VirtualDisplayDelays {
  std::chrono::milliseconds poll{1000};          // between looks for a new monitor
  int polls = 5;                                 // looks for a new monitor
  int addAttempts = 4;                           // of a retried add
  std::chrono::milliseconds betweenAdds{500};    // after each display added in a row
  std::chrono::milliseconds beforeRemove{1000};  // after closing the panel
  std::chrono::milliseconds beforeReread{2000};  // after removing all
  std::chrono::milliseconds warning{5000};       // the unverified-display warning
};

class VirtualDisplayService : public QObject {
  Q_OBJECT

 public:
  VirtualDisplayService(NativeCoreApi& api, RendererLink& riRididService,
                        VirtualDisplayDelays delays = {}, QObject* parent = nullptr);

  /// Takes the virtual display handle of `nativeBridge`; a second call fails.
  NativeResult<void> init(NativeBridgeService& nativeBridge);

  /// The new monitor, or none when it did not show up in time; fails when the driver could not
  /// add the display.
  QCoro::Task<NativeResult<std::optional<RenderingWindow>>> addVirtualDisplay(
      VirtualDisplayConfig config, bool notifyRiRidid = true, bool showError = true);
  /// Removes every virtual display and picked target, then closes the panels of the monitors
  /// that went away.
  QCoro::Task<void> removeAll();
  /// Closes the monitor's panel, then removes its virtual display.
  QCoro::Task<void> removeVirtualDisplayByMonitor(RenderingWindow monitor);
  QCoro::Task<NativeResult<std::set<std::uint32_t>>> getVirtualDisplayIds();
  /// base + " " + the first n from 1 that no monitor has as its friendly name.
  QString generateUniqueNameForVirtualDisplay(const QString& base) const;
  /// The request for a size the renderer asked for, or none for a size the driver cannot make.
  std::optional<VirtualDisplayConfig> buildVirtualDisplayConfig(std::uint32_t width,
                                                                std::uint32_t height) const;
  /// Opens the add-virtual-displays screen (the shell's router).
  void startAddVirtualDisplayFlow();
  void setAddVirtualDisplayFlow(std::function<void()> flow) { addFlow_ = std::move(flow); }
  /// Starts the driver `program` when a display is added while no driver serves, and ends it
  /// with the service.
  void manageDriver(const QString& program) {
    driver_ = std::make_unique<VirtualDisplayDriverProgram>(program);
  }

  // ---- provisioning steps of a renderer start ----
  /// The monitors of the glasses-free list of exactly this size, in list order.
  std::vector<RenderingWindow> getAvailableVirtualDisplaysOfSameSize(std::uint32_t width,
                                                                     std::uint32_t height) const;
  /// `count` monitors of the size, creating the missing ones; none when adding failed (shown),
  /// an error when still too few exist (the caller shows it). Enables exactly those monitors.
  QCoro::Task<NativeResult<std::optional<std::vector<RenderingWindow>>>> createRequiredDisplays(
      std::uint32_t width, std::uint32_t height, int count);
  /// One monitor per saved one, reusing free monitors of the same size; none when adding failed.
  QCoro::Task<std::optional<std::vector<RenderingWindow>>>
  createRequiredDisplaysFromRenderingWindows(std::vector<RenderingWindow> requested);
  /// Up to the configured attempts; with `mustReturnRenderingWindow` only a seen monitor counts,
  /// and a display that was added but never seen is removed before the next attempt.
  QCoro::Task<NativeResult<std::optional<RenderingWindow>>> addDisplayWithRetry(
      VirtualDisplayConfig config, bool mustReturnRenderingWindow = false);

 private:
  struct Added {
    std::optional<RenderingWindow> monitor;
    std::optional<std::uint32_t> unseenId;  // added by the driver but never seen
  };
  QCoro::Task<NativeResult<Added>> addOnce(VirtualDisplayConfig config, bool notifyRiRidid,
                                           bool showError);
  QCoro::Task<std::optional<RenderingWindow>> waitForVirtualDisplay(std::uint32_t id);
  void enableOnly(const std::vector<RenderingWindow>& shown);
  QString addFailedText(const QString& detail) const;
  void send(ipc_messages::ServerMessage message);

  NativeCoreApi& api_;
  RendererLink& riRididService_;
  VirtualDisplayDelays delays_;
  NativeBridgeService* nativeBridge_ = nullptr;
  VirtualDisplayHandle virtualDisplay_;
  std::function<void()> addFlow_;
  /// Our driver, started with the first display added while none serves; none: not managed.
  std::unique_ptr<VirtualDisplayDriverProgram> driver_;
};

}  // namespace app::services::native
