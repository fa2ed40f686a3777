#include "app/features/hotkeys/manage_hotkey_controller.h"

#include <array>

#include "app/common/hotkey_recorder.h"
#include "app/core/dialogs/presenters.h"
#include "app/core/l10n/s.h"
#include "app/core/locator.h"
#include "app/core/page_opener.h"
#include "app/features/hotkeys/log.h"
#include "app/services/hotkey_service.h"
#include "platform/desktop_windows.h"

namespace app::features::hotkeys {
namespace {

using common::keyCaps;
using services::HotKeyAction;
using services::KeyBinding;
using services::kHotkeyActions;

QString text(const char* key) { return core::l10n::S::instance().text(QString::fromLatin1(key)); }

std::optional<HotKeyAction> actionAt(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= kHotkeyActions.size()) return std::nullopt;
  return kHotkeyActions[static_cast<std::size_t>(index)];
}

// Openbox binds Super+E itself (to its file manager), so it also acts on the AR space's default.
constexpr std::uint32_t kUsageE = 0x00070008;

bool is_super_e(const std::optional<services::KeyBinding>& binding) {
  return !binding ||  // unassigned: the renderer's default, Super+E, acts
         binding->sameCombination(
             services::KeyBinding::make(kUsageE, {services::HotkeyModifier::meta}));
}

std::optional<services::KeyBinding> offer_for(HotKeyAction action,
                                              const std::optional<services::KeyBinding>& binding) {
  if (action != HotKeyAction::BackToRiRidid || !is_super_e(binding)) return std::nullopt;
  const auto manager = platform::desktop_windows()->window_manager_name();
  if (!manager || *manager != "Openbox") return std::nullopt;
  return services::KeyBinding::make(
      kUsageE, {services::HotkeyModifier::control, services::HotkeyModifier::alt});
}

}  // namespace

HotkeyActionTexts hotkeyActionTexts(HotKeyAction action) {
  static constexpr std::array<HotkeyActionTexts, 6> texts{{
      {"hotkeyBackToRiRidid", "hotkeyBackToRiRididDesc"},
      {"hotkeyBringOrvelXrTitle", "hotkeyBringOrvelXrDesc"},
      {"hotkeyManageAppsTitle", "hotkeyManageAppsDesc"},
      {"hotkeyMoveAllAppsTitle", "hotkeyMoveAllAppsDesc"},
      {"arRecenter", "hotkeyRecenterDesc"},
      {"hotkeyTogglePause3Dof", "hotkeyTogglePause3DofDesc"},
  }};
  for (std::size_t i = 0; i < kHotkeyActions.size(); ++i) {
    if (kHotkeyActions[i] == action) return texts[i];
  }
  return texts[0];
}

ManageHotkeyController::ManageHotkeyController(QObject* parent)
    : ManageHotkeyController(core::Locator::instance().get<services::HotkeyService>(), parent) {}

ManageHotkeyController::ManageHotkeyController(services::HotkeyService& hotkeys, QObject* parent)
    : QObject(parent), hotkeys_(hotkeys) {}

QVariantList ManageHotkeyController::cards() const {
  QVariantList list;
  for (std::size_t i = 0; i < kHotkeyActions.size(); ++i) {
    const auto action = kHotkeyActions[i];
    const auto texts = hotkeyActionTexts(action);
    const auto binding = hotkeys_.getHotkey(action);
    QVariantMap card{{QStringLiteral("action"), static_cast<int>(i)},
                     {QStringLiteral("title"), text(texts.nameKey)},
                     {QStringLiteral("subtitle"), text(texts.descriptionKey)},
                     {QStringLiteral("caps"), binding ? keyCaps(*binding) : QStringList()}};
    if (action == HotKeyAction::BackToRiRidid) {
      // The renderer's own keys act whatever the app binds: an unbound card shows them.
      card.insert(QStringLiteral("builtIn"),
                  core::l10n::S::instance().format(QStringLiteral("hotkeyBackToRiRididBuiltIn"),
                                                   QStringList{QStringLiteral("Super + E")}));
      if (!binding) card.insert(QStringLiteral("caps"), QStringList{"Super", "E"});
    }
    if (const auto offer = offer_for(action, binding)) {
      card.insert(QStringLiteral("note"),
                  core::l10n::S::instance().format(QStringLiteral("hotkeyTakenByOpenbox"),
                                                   QStringList{QStringLiteral("Super + E")}));
      card.insert(QStringLiteral("offer"), keyCaps(*offer));
    }
    list.append(card);
  }
  return list;
}

QVariant ManageHotkeyController::bindingOf(int index) const {
  const auto action = actionAt(index);
  const auto binding = action ? hotkeys_.getHotkey(*action) : std::nullopt;
  return binding ? QVariant::fromValue(*binding) : QVariant();
}

QString ManageHotkeyController::titleOf(int index) const {
  const auto action = actionAt(index);
  return action ? text(hotkeyActionTexts(*action).nameKey) : QString();
}

void ManageHotkeyController::takeOffer(int index) {
  const auto action = actionAt(index);
  const auto offer = action ? offer_for(*action, hotkeys_.getHotkey(*action)) : std::nullopt;
  if (!offer) return;
  if (auto set = hotkeys_.setHotKey(*action, offer); !set) {
    core::dialogs::UI::presentError(QStringLiteral("Exception: ") + set.error().text);
  }
  hotkeys_.registerHotkeys();
  Q_EMIT changed();
}

void ManageHotkeyController::dialogOpened() { hotkeys_.unregisterHotkeys(); }

void ManageHotkeyController::dialogClosed(int index, const QString& word, const QVariant& binding) {
  const auto action = actionAt(index);
  if (action && (word == QLatin1String("remove") ||
                 (word == QLatin1String("set") && binding.canConvert<KeyBinding>()))) {
    const std::optional<KeyBinding> chosen =
        word == QLatin1String("set") ? std::optional<KeyBinding>(binding.value<KeyBinding>())
                                     : std::nullopt;
    if (auto set = hotkeys_.setHotKey(*action, chosen); !set) {
      core::dialogs::UI::presentError(QStringLiteral("Exception: ") + set.error().text);
    }
  }
  // The dialog switched every hot key off; they come back whatever it ended with.
  hotkeys_.registerHotkeys();
  Q_EMIT changed();
}

void HotkeyOnboarding::openManageHotkeys() {
  (void)core::openPage(QStringLiteral("features/hotkeys/ManageHotkey.qml"));
}

}  // namespace app::features::hotkeys
