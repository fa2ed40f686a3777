#include "app/features/home/usb_access.h"

#include <unistd.h>

#include <charconv>
#include <regex>
#include <string>

#include <fmt/format.h>

#include "app/core/locator.h"
#include "app/services/native/native_bridge_service.h"

namespace app::features::home {

std::optional<std::filesystem::path> usb_node_path(std::string_view device_id,
                                                   const std::filesystem::path& root) {
  static const std::regex form(R"(DeviceId\(Bus\((\d{1,3})\), Address\((\d{1,3})\)\))");
  std::match_results<std::string_view::const_iterator> match;
  if (!std::regex_match(device_id.begin(), device_id.end(), match, form)) return std::nullopt;
  const int bus = std::stoi(match[1].str());
  const int address = std::stoi(match[2].str());
  return root / fmt::format("{:03}", bus) / fmt::format("{:03}", address);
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

}  // namespace app::features::home
