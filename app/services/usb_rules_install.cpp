#include "app/services/usb_rules_install.h"

#include <QClipboard>
#include <QGuiApplication>

#include "app/core/dialogs/presenters.h"
#include "app/core/locator.h"
#include "app/services/file_service.h"
#include "app/services/localized_text.h"

namespace app::services {
namespace {

using core::dialogs::UI;

void show_manual_command(const LinuxRuleManager& rules,
                         std::function<void(const QString&)> copy_to_clipboard) {
  const QString command = rules.manual_rules_install_command();
  UI::kDialog({.title = localized("splashInstallUdevTitle", "Install USB Udev Rules"),
               .message = localized("splashInstallUdevContent",
                                    "Run this command in terminal as root:\n\n{command}",
                                    {unbroken_words(command)}),
               .confirmAction = [copy = std::move(copy_to_clipboard),
                                 command](core::dialogs::DialogRoute& route) {
                 route.close();
                 if (!copy) return;
                 copy(command);
                 UI::presentSuccess(
                     localized("splashUdevCommandCopied", "Command copied to the clipboard"));
               }});
}

}  // namespace

QString unbroken_words(const QString& text) {
  // A word joiner after each slash and hyphen: a line may then break only at spaces, never
  // inside a path ("/ etc/udev") or an option.
  constexpr QChar kWordJoiner(0x2060);
  QString shown;
  shown.reserve(text.size() * 2);
  for (const QChar c : text) {
    shown += c;
    if (c == QLatin1Char('/') || c == QLatin1Char('-')) shown += kWordJoiner;
  }
  return shown;
}

void copy_to_system_clipboard(const QString& text) {
  if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
}

std::shared_ptr<LinuxRuleManager> system_rule_manager() {
  QString bundled;
  if (auto* files = core::Locator::instance().find<FileService>()) {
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

}  // namespace app::services
