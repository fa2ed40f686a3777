#include "app/features/app_mover/app_mover_shortcut.h"

#include "app/core/dialogs/presenters.h"
#include "app/core/locator.h"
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

std::optional<KeyBinding> recordedHotKey(int qtKey, Qt::KeyboardModifiers modifiers) {
  const auto usage = services::usageOfLogicalKey(qtKey);
  if (!usage) return std::nullopt;
  std::vector<HotkeyModifier> held;
  // A modifier pressed alone is the key; the others held stay modifiers.
  if (modifiers.testFlag(Qt::ControlModifier) && qtKey != Qt::Key_Control)
    held.push_back(HotkeyModifier::control);
  if (modifiers.testFlag(Qt::ShiftModifier) && qtKey != Qt::Key_Shift)
    held.push_back(HotkeyModifier::shift);
  if (modifiers.testFlag(Qt::AltModifier) && qtKey != Qt::Key_Alt)
    held.push_back(HotkeyModifier::alt);
  if (modifiers.testFlag(Qt::MetaModifier) && qtKey != Qt::Key_Meta && qtKey != Qt::Key_Super_L &&
      qtKey != Qt::Key_Super_R)
    held.push_back(HotkeyModifier::meta);
  return KeyBinding::make(*usage, std::move(held));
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

void AppMoverShortcutController::beginChoice() {
  opened_with_ = binding();
  recorded_ = opened_with_;
  if (auto* service = hotkeys()) service->unregisterHotkeys();
  Q_EMIT changed();
}

void AppMoverShortcutController::record(int qtKey, int modifiers) {
  if (auto recorded = recordedHotKey(qtKey, Qt::KeyboardModifiers(modifiers)))
    recordBinding(std::move(*recorded));
}

void AppMoverShortcutController::recordBinding(KeyBinding binding) {
  recorded_ = std::move(binding);
  Q_EMIT changed();
}

void AppMoverShortcutController::finishChoice(const QString& action) {
  auto* service = hotkeys();
  if (service != nullptr) {
    tl::expected<void, services::HotkeyError> applied;
    if (action == QLatin1String("remove")) {
      applied = service->setHotKey(HotKeyAction::ManageApps, std::nullopt);
    } else if (action == QLatin1String("set") && recorded_) {
      applied = service->setHotKey(HotKeyAction::ManageApps, recorded_);
    }
    if (!applied)
      core::dialogs::UI::presentError(QStringLiteral("Exception: ") + applied.error().text);
    // Every binding again, the unchanged ones as they were.
    service->registerHotkeys();
  }
  opened_with_.reset();
  recorded_.reset();
  Q_EMIT changed();
}

}  // namespace app::features::app_mover
