#pragma once
// Glasses that are listed but that this user may not open: the USB node of a listed device, the
// check of its access, and the home screen's notice that offers the USB rules' install as the
// splash screen does.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include <QCoro/QCoroTask>

#include "app/services/linux_rule_manager.h"
#include "app/services/usb_rules_install.h"

namespace app::services::native {
class NativeBridgeService;
}  // namespace app::services::native

namespace app::features::home {

using services::copy_to_system_clipboard;
using services::ElevatedRun;
using services::install_usb_rules;
using services::LinuxRuleManager;
using services::system_rule_manager;

/// The node of a USB device that the native library lists as "DeviceId(Bus(1), Address(5))":
/// `root`/001/005; none for any other id (the pseudo devices).
std::optional<std::filesystem::path> usb_node_path(std::string_view device_id,
                                                   const std::filesystem::path& root);

/// What the notice uses; `from_locator` fills it from the registered services.
struct UsbAccessLinks {
  services::native::NativeBridgeService* bridge = nullptr;
  std::shared_ptr<LinuxRuleManager> rules;
  std::filesystem::path usb_nodes = "/dev/bus/usb";
  /// Whether this user may read and write a device node.
  std::function<bool(const std::filesystem::path&)> can_open;
  std::function<void(const QString&)> copy_to_clipboard;

  static UsbAccessLinks from_locator();
};

/// The home screen's notice: shown while listed glasses cannot be opened by this user, with the
/// same install action as the splash screen.
class UsbAccessNotice : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)

 public:
  explicit UsbAccessNotice(QObject* parent = nullptr);
  UsbAccessNotice(UsbAccessLinks links, QObject* parent = nullptr);

  bool shown() const { return shown_; }
  /// Looks at the listed glasses again (the list changed, or the rules were installed).
  Q_INVOKABLE void recheck();
  Q_INVOKABLE void installRules();
  QCoro::Task<void> install();

 Q_SIGNALS:
  void shownChanged();

 private:
  UsbAccessLinks links_;
  bool shown_ = false;
};

}  // namespace app::features::home
