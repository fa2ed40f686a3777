#pragma once
// Installing the USB rules for the user, as the start screen, the home screen's notice and the
// game pad's driver install do: through pkexec, or with the command to run by hand shown when
// there is no pkexec or the install failed.

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

#include <QCoro/QCoroTask>

#include "app/services/linux_rule_manager.h"

namespace app::services {

/// `text` as shown on screen with no line break inside its words (paths, options); what is
/// copied stays `text` itself.
QString unbroken_words(const QString& text);

/// Puts `text` on the system's clipboard (the manual command's copy button).
void copy_to_system_clipboard(const QString& text);

/// The rules manager over the shipped rules file and the system's folders.
std::shared_ptr<LinuxRuleManager> system_rule_manager();

/// Installs the USB rules through pkexec, or shows the command to run by hand when there is no
/// pkexec or the install failed. Nothing is shown once `owner` is gone.
QCoro::Task<void> install_usb_rules(std::shared_ptr<const LinuxRuleManager> rules,
                                    std::function<void(const QString&)> copy_to_clipboard,
                                    QPointer<QObject> owner);

}  // namespace app::services
