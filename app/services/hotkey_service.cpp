#include "app/services/hotkey_service.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>

#include "app/core/locator.h"
#include "app/services/localized_text.h"
#include "app/services/log.h"
#include "app/services/riridid_service.h"

namespace app::services {
namespace {

QString platform_text(const platform::Error& error) { return QString::fromStdString(error.text); }

}  // namespace

HotkeyService::HotkeyService(HotkeyServiceLinks links, QObject* parent)
    : QObject(parent), links_(std::move(links)) {}

HotkeyService::~HotkeyService() {
  // The facility outlives the service: its handlers must not reach a service that is gone.
  if (!bindings_.empty()) (void)facility().unregister_all();
}

void HotkeyService::init() {
  loadHotKeysFromStore();
  registerHotkeys();
}

void HotkeyService::loadHotKeysFromStore() {
  StorageService* store = storage();
  if (store == nullptr) return;
  for (const auto action : kHotkeyActions) {
    const auto text = store->preferences().get_text(hotKeyStoreKey(action));
    if (!text) continue;
    auto binding = readKeyBinding(text->toStdString());
    if (!binding) {
      // One unreadable entry must not stop the start; it stays stored as it was.
      log()->error(QStringLiteral("Failed to read hotkey %1: %2")
                       .arg(hotKeyActionText(action), binding.error().text));
      continue;
    }
    const auto it = std::find_if(bindings_.begin(), bindings_.end(),
                                 [&](const auto& entry) { return entry.first == action; });
    if (it != bindings_.end()) {
      it->second = std::move(*binding);
    } else {
      bindings_.emplace_back(action, std::move(*binding));
    }
  }
}

void HotkeyService::registerHotkeys() {
  if (registering_) return;
  registering_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{registering_};

  unregisterHotkeys();
  for (const auto& [action, binding] : bindings_) {
    log()->debug(QStringLiteral("Registering hotkey: %1 - %2")
                     .arg(hotKeyActionText(action), binding.displayText()));
    QPointer<HotkeyService> self(this);
    const auto fired = action;
    // The facility may call from a thread of its own; the reaction runs on the event loop.
    auto on_key_down = [self, fired] {
      QCoreApplication* app = QCoreApplication::instance();
      if (app == nullptr) return;
      QMetaObject::invokeMethod(
          app,
          [self, fired] {
            if (self) self->handleHotKeyAction(fired);
          },
          Qt::QueuedConnection);
    };
    const auto registered = facility().register_hotkey(binding.identifier.toStdString(),
                                                       binding.combination(), on_key_down);
    if (!registered) {
      log()->error(QStringLiteral("Failed to register hotkey %1: %2")
                       .arg(hotKeyActionText(action), platform_text(registered.error())));
    }
  }
}

void HotkeyService::unregisterHotkeys() {
  log()->debug(QStringLiteral("Unregistering Hotkeys"));
  if (const auto done = facility().unregister_all(); !done) {
    log()->error(
        QStringLiteral("Failed to unregister hotkeys: %1").arg(platform_text(done.error())));
  }
}

tl::expected<void, HotkeyError> HotkeyService::setHotKey(HotKeyAction action,
                                                         const std::optional<KeyBinding>& binding) {
  const auto own = std::find_if(bindings_.begin(), bindings_.end(),
                                [&](const auto& entry) { return entry.first == action; });
  if (!binding) {
    if (own != bindings_.end()) bindings_.erase(own);
    if (StorageService* store = storage()) store->setHotKey(hotKeyActionName(action), std::nullopt);
    return {};
  }
  for (const auto& [other, held] : bindings_) {
    if (other != action && held.sameCombination(*binding)) {
      return tl::unexpected(
          HotkeyError{HotkeyError::Kind::Taken,
                      links_.text ? links_.text("hotkeyAlreadyAssigned")
                                  : localized("hotkeyAlreadyAssigned", "Hotkey already assigned")});
    }
  }
  if (own != bindings_.end()) {
    own->second = *binding;
  } else {
    bindings_.emplace_back(action, *binding);
  }
  if (StorageService* store = storage()) {
    store->setHotKey(hotKeyActionName(action), toStoredHotkey(*binding));
  }
  return {};
}

std::optional<KeyBinding> HotkeyService::getHotkey(HotKeyAction action) const {
  for (const auto& [bound, binding] : bindings_) {
    if (bound == action) return binding;
  }
  return std::nullopt;
}

std::vector<HotKeyAction> HotkeyService::boundActions() const {
  std::vector<HotKeyAction> out;
  for (const auto& entry : bindings_) out.push_back(entry.first);
  return out;
}

void HotkeyService::handleHotKeyAction(HotKeyAction action) {
  log()->debug(QStringLiteral("Hotkey action: %1").arg(hotKeyActionText(action)));
  const ipc_messages::ServerMessage message{ipc_messages::server_message::HotKeyAction{action}};
  if (links_.send_to_renderer) {
    links_.send_to_renderer(message);
  } else if (auto* renderer = core::Locator::instance().find<RiRididService>()) {
    renderer->sendMessageToRiRidid(message);  // started, not awaited; it logs its failures
  }
  // Listeners hear of it from the event loop, never inside this call.
  QMetaObject::invokeMethod(
      this, [this, action] { Q_EMIT hotKeyActionFired(action); }, Qt::QueuedConnection);

  const auto run = [](const std::function<void()>& local) {
    if (local) local();
  };
  switch (action) {
    case HotKeyAction::BringOrvelXrToMousePosition:
      run(links_.bring_to_focused_display);
      break;
    case HotKeyAction::ManageApps:
      run(links_.show_app_mover_at_cursor);
      break;
    case HotKeyAction::MoveAllAppsToFocusedDisplay:
      run(links_.move_all_apps_to_focused_display);
      break;
    case HotKeyAction::BackToRiRidid:
    case HotKeyAction::Recenter:
    case HotKeyAction::TogglePause3dof:
      break;  // the renderer carries these out
  }
}

platform::GlobalHotkeys& HotkeyService::facility() {
  if (!links_.facility) links_.facility = platform::global_hotkeys();
  return *links_.facility;
}

StorageService* HotkeyService::storage() const {
  return links_.storage ? links_.storage() : core::Locator::instance().find<StorageService>();
}

}  // namespace app::services
