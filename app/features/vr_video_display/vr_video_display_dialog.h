#pragma once
// The choice made before the VR-video lobby opens: a 2D panel in the normal window, or a 3D
// lobby full screen on a chosen display. The dialog's state, and the flow around it that
// remembers the choice, moves the window and opens the lobby.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include <QCoro/QCoroTask>

#include "app/core/liveness.h"
#include "app/features/vr_video_display/display_match.h"
#include "native_core/api/models/ar_device.h"

namespace app::services {
class StorageService;
namespace native {
class NativeBridgeService;
}  // namespace native
}  // namespace app::services

namespace app::features::vr_video_display {

using native_core::api::models::ArDevice;

/// What "Proceed" gives: the mode, and in 3D mode the monitor (when the renderer lists any) or
/// else the desktop display.
struct VrVideoDisplaySelection {
  bool prefer3dLobby = false;
  std::optional<RenderingWindow> renderingWindow;
  std::optional<DisplayRecord> display;
};

class VrVideoDisplayDialog : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Opened by the dashboard")
  Q_PROPERTY(bool is3d READ is3d WRITE setIs3d NOTIFY changed)
  Q_PROPERTY(bool listsMonitors READ listsMonitors CONSTANT)
  Q_PROPERTY(QStringList items READ items CONSTANT)
  Q_PROPERTY(int currentIndex READ currentIndex NOTIFY changed)
  Q_PROPERTY(QString description READ description NOTIFY changed)
  Q_PROPERTY(bool open READ isOpen NOTIFY closed)

 public:
  VrVideoDisplayDialog(std::vector<RenderingWindow> windows, std::vector<DisplayRecord> displays,
                       bool prefer3dLobby, std::optional<RenderingWindow> initialWindow,
                       std::optional<DisplayRecord> primary, QObject* parent = nullptr);

  bool is3d() const { return is3d_; }
  void setIs3d(bool on);
  bool listsMonitors() const { return !windows_.empty(); }
  /// The display list's labels: the monitors, else the desktop displays.
  QStringList items() const;
  /// The selected item, or -1.
  int currentIndex() const;
  QString description() const;
  bool isOpen() const { return open_; }

  /// Selects an item of the list; an index outside it is ignored.
  Q_INVOKABLE void choose(int index);
  Q_INVOKABLE void proceed();
  /// Closes without a result (Cancel, the close button, a tap outside).
  Q_INVOKABLE void cancel();

  /// Set once "Proceed" closed the dialog.
  const std::optional<VrVideoDisplaySelection>& result() const { return result_; }

 Q_SIGNALS:
  void changed();
  /// Once, however the dialog closed.
  void closed();

 private:
  std::vector<RenderingWindow> windows_;
  std::vector<DisplayRecord> displays_;
  bool is3d_;
  std::optional<std::size_t> selectedWindow_;
  std::optional<std::size_t> selectedDisplay_;
  bool open_ = true;
  std::optional<VrVideoDisplaySelection> result_;
};

/// What the flow uses; `from_locator` fills all but `show_dialog`.
struct VrVideoFlowLinks {
  services::native::NativeBridgeService* bridge = nullptr;
  services::StorageService* storage = nullptr;
  std::function<core::ScreenSnapshot()> screens;
  /// Shows the dialog; completes when it has closed.
  std::function<QCoro::Task<void>(VrVideoDisplayDialog& dialog)> show_dialog;
  std::function<bool()> is_full_screen;
  std::function<void(bool on)> set_full_screen;
  /// Centres the app's window on `display`, shows and focuses it.
  std::function<void(const DisplayRecord& display)> bring_to_display;
  std::chrono::milliseconds settle{150};
  std::function<void(const ArDevice& device, bool is3d)> push_lobby;

  static VrVideoFlowLinks from_locator();
};

/// Gathers the displays, asks, stores the choice, places the window for 3D and opens the lobby.
/// `mounted` tells whether the opening screen is still shown. Pass named values: GCC 12 destroys a
/// temporary passed by value to a coroutine twice.
QCoro::Task<void> openVrVideoWithDisplayDialog(VrVideoFlowLinks links, ArDevice device,
                                               std::function<bool()> mounted);

/// The way into the lobby for a screen: `open` runs the flow above for the glasses, the screen
/// showing the dialog on `dialogRequested`; nothing follows once the screen (its owner) is gone.
class VrVideoDisplayFlow : public QObject {
  Q_OBJECT
  QML_ELEMENT

 public:
  explicit VrVideoDisplayFlow(QObject* parent = nullptr);
  explicit VrVideoDisplayFlow(VrVideoFlowLinks links, QObject* parent = nullptr);

  /// `device` is the glasses (an ArDevice); anything else opens nothing.
  Q_INVOKABLE void open(const QVariant& device);
  QCoro::Task<void> openFor(ArDevice device);

 Q_SIGNALS:
  /// The screen shows `dialog` until it closes.
  void dialogRequested(app::features::vr_video_display::VrVideoDisplayDialog* dialog);

 private:
  VrVideoFlowLinks links_;
  core::Liveness liveness_;
};

}  // namespace app::features::vr_video_display
