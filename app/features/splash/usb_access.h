#pragma once
// Glasses that are listed but that this user may not open: the USB node of a listed device, the
// check of its access, and the install of the USB rules, which the splash screen and the home
// screen's notice share.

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

#include "app/features/splash/linux_rule_manager.h"

namespace app::services::native {
class NativeBridgeService;
}  // namespace app::services::native

namespace app::features::splash {

/// The node of a USB device that the native library lists as "DeviceId(Bus(1), Address(5))":
/// `root`/001/005; none for any other id (the pseudo devices).
std::optional<std::filesystem::path> usb_node_path(std::string_view device_id,
                                                   const std::filesystem::path& root);

/// Puts `text` on the system's clipboard (the manual command's copy button).
void copy_to_system_clipboard(const QString& text);

/// The rules manager over the shipped rules file and the system's folders.
std::shared_ptr<LinuxRuleManager> system_rule_manager();

/// Installs the USB rules through pkexec, or shows the command to run by hand when there is no
/// pkexec or the install failed. Nothing is shown once `owner` is gone.
QCoro::Task<void> install_usb_rules(std::shared_ptr<const LinuxRuleManager> rules,
                                    std::function<void(const QString&)> copy_to_clipboard,
                                    QPointer<QObject> owner);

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

}  // namespace app::features::splash
