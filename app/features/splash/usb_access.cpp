#include "app/features/splash/usb_access.h"

#include <unistd.h>

#include <QClipboard>
#include <QGuiApplication>

#include <charconv>
#include <regex>
#include <string>

#include <fmt/format.h>

#include "app/core/dialogs/presenters.h"
#include "app/core/locator.h"
#include "app/services/file_service.h"
#include "app/services/localized_text.h"
#include "app/services/native/native_bridge_service.h"

namespace app::features::splash {
namespace {

using core::dialogs::UI;
using services::localized;

void show_manual_command(const LinuxRuleManager& rules,
                         std::function<void(const QString&)> copy_to_clipboard) {
  const QString command = rules.manual_rules_install_command();
  UI::kDialog(
      {.title = localized("splashInstallUdevTitle", "Install USB Udev Rules"),
       .message = localized("splashInstallUdevContent",
                            "Run this command in terminal as root:\n\n{command}", {command}),
       .confirmAction = [copy = std::move(copy_to_clipboard),
                         command](core::dialogs::DialogRoute& route) {
         if (copy) copy(command);
         route.close();
       }});
}

}  // namespace

std::optional<std::filesystem::path> usb_node_path(std::string_view device_id,
                                                   const std::filesystem::path& root) {
  static const std::regex form(R"(DeviceId\(Bus\((\d{1,3})\), Address\((\d{1,3})\)\))");
  std::match_results<std::string_view::const_iterator> match;
  if (!std::regex_match(device_id.begin(), device_id.end(), match, form)) return std::nullopt;
  const int bus = std::stoi(match[1].str());
  const int address = std::stoi(match[2].str());
  return root / fmt::format("{:03}", bus) / fmt::format("{:03}", address);
}

void copy_to_system_clipboard(const QString& text) {
  if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
}

std::shared_ptr<LinuxRuleManager> system_rule_manager() {
  QString bundled;
  if (auto* files = core::Locator::instance().find<services::FileService>()) {
    bundled = files->getLinuxBundledFilePath(QStringLiteral("udev/") +
                                             QString::fromLatin1(kRulesFileName));
  }
  return std::make_shared<LinuxRuleManager>(LinuxRuleManager::system_setup(bundled));
}

QCoro::Task<void> install_usb_rules(std::shared_ptr<const LinuxRuleManager> rules,
                                    std::function<void(const QString&)> copy_to_clipboard,
                                    QPointer<QObject> owner) {
  if (!rules) co_return;
  if (!rules->has_pkexec()) {
    show_manual_command(*rules, std::move(copy_to_clipboard));
    co_return;
  }
  auto progress = UI::showProgressIndicator();
  const bool installed = co_await rules->install_rules();
  if (progress) progress->close();
  if (!owner) co_return;
  if (installed) {
    UI::presentSuccess(localized("splashUdevUpdated", "Updating Rules please refresh"));
  } else {
    show_manual_command(*rules, std::move(copy_to_clipboard));
  }
}

UsbAccessLinks UsbAccessLinks::from_locator() {
  UsbAccessLinks links;
  links.bridge = core::Locator::instance().find<services::native::NativeBridgeService>();
  links.rules = system_rule_manager();
  links.can_open = [](const std::filesystem::path& node) {
    return ::access(node.c_str(), R_OK | W_OK) == 0;
  };
  links.copy_to_clipboard = copy_to_system_clipboard;
  return links;
}

UsbAccessNotice::UsbAccessNotice(QObject* parent)
    : UsbAccessNotice(UsbAccessLinks::from_locator(), parent) {}

UsbAccessNotice::UsbAccessNotice(UsbAccessLinks links, QObject* parent)
    : QObject(parent), links_(std::move(links)) {
  if (links_.bridge != nullptr) {
    connect(links_.bridge, &services::native::NativeBridgeService::arDevicesChanged, this,
            &UsbAccessNotice::recheck);
  }
  recheck();
}

void UsbAccessNotice::recheck() {
  bool blocked = false;
  if (links_.bridge != nullptr && links_.can_open) {
    for (const auto& device : links_.bridge->arDevices()) {
      const auto node = usb_node_path(device.id, links_.usb_nodes);
      if (node && !links_.can_open(*node)) {
        blocked = true;
        break;
      }
    }
  }
  if (blocked == shown_) return;
  shown_ = blocked;
  Q_EMIT shownChanged();
}

void UsbAccessNotice::installRules() { (void)install(); }

QCoro::Task<void> UsbAccessNotice::install() {
  QPointer<UsbAccessNotice> self(this);
  co_await install_usb_rules(links_.rules, links_.copy_to_clipboard, self.data());
  if (self) self->recheck();
}

}  // namespace app::features::splash
