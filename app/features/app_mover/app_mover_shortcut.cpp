#include "app/features/app_mover/app_mover_shortcut.h"

#include "app/core/dialogs/presenters.h"
#include "app/core/locator.h"
#include "app/services/hotkey_binding.h"
#include "app/services/hotkey_service.h"

namespace app::features::app_mover {
namespace {

using services::HotKeyAction;
using services::HotkeyModifier;
using services::KeyBinding;

QString modifier_text(HotkeyModifier m) {
  switch (m) {
    case HotkeyModifier::alt:
      return QStringLiteral("Alt");
    case HotkeyModifier::control:
      return QStringLiteral("Ctrl");
    case HotkeyModifier::meta:
      return QStringLiteral("Win");
    case HotkeyModifier::shift:
      return QStringLiteral("Shift");
    case HotkeyModifier::capsLock:
      return QStringLiteral("CAPSLOCK");
    case HotkeyModifier::fn:
      return QStringLiteral("FN");
  }
  return {};
}

}  // namespace

QString formatHotKey(const KeyBinding& binding) {
  QStringList parts;
  if (binding.modifiers) {
    for (const auto m : *binding.modifiers) parts << modifier_text(m);
  }
  const QString key = binding.keyLabel();
  parts << (key.isEmpty() ? QStringLiteral("KEY") : key.toUpper());
  return parts.join(QStringLiteral(" + "));
}

AppMoverShortcutController::AppMoverShortcutController(QObject* parent)
    : AppMoverShortcutController(
          [] { return core::Locator::instance().find<services::HotkeyService>(); }, parent) {}

AppMoverShortcutController::AppMoverShortcutController(
    std::function<services::HotkeyService*()> hotkeys, QObject* parent)
    : QObject(parent), hotkeys_(std::move(hotkeys)) {}

services::HotkeyService* AppMoverShortcutController::hotkeys() const {
  return hotkeys_ ? hotkeys_() : nullptr;
}

std::optional<KeyBinding> AppMoverShortcutController::binding() const {
  auto* service = hotkeys();
  return service ? service->getHotkey(HotKeyAction::ManageApps) : std::nullopt;
}

QString AppMoverShortcutController::buttonText() const {
  const auto current = binding();
  return current ? formatHotKey(*current) : QStringLiteral("Set Shortcut");
}

QString AppMoverShortcutController::tooltip() const {
  const auto current = binding();
  return current ? QStringLiteral("Global shortcut: ") + formatHotKey(*current) +
                       QStringLiteral(". Click to change or remove.")
                 : QStringLiteral(
                       "Click to set a global shortcut to open this dialog on any active display");
}

QVariant AppMoverShortcutController::openedWith() const {
  return opened_with_ ? QVariant::fromValue(*opened_with_) : QVariant();
}

void AppMoverShortcutController::beginChoice() {
  opened_with_ = binding();
  if (auto* service = hotkeys()) service->unregisterHotkeys();
  Q_EMIT changed();
}

void AppMoverShortcutController::finishChoice(const QString& action, const QVariant& recorded) {
  finishChoice(action, recorded.canConvert<KeyBinding>()
                           ? std::optional<KeyBinding>(recorded.value<KeyBinding>())
                           : std::nullopt);
}

void AppMoverShortcutController::finishChoice(const QString& action,
                                              const std::optional<KeyBinding>& recorded) {
  auto* service = hotkeys();
  if (service != nullptr) {
    tl::expected<void, services::HotkeyError> applied;
    if (action == QLatin1String("remove")) {
      applied = service->setHotKey(HotKeyAction::ManageApps, std::nullopt);
    } else if (action == QLatin1String("set") && recorded) {
      applied = service->setHotKey(HotKeyAction::ManageApps, recorded);
    }
    if (!applied)
      core::dialogs::UI::presentError(QStringLiteral("Exception: ") + applied.error().text);
    // Every binding again, the unchanged ones as they were.
    service->registerHotkeys();
  }
  opened_with_.reset();
  Q_EMIT changed();
}

}  // namespace app::features::app_mover
