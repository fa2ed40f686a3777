#pragma once
// The shortcut recorder of the hotkey dialog and of the app mover's shortcut button: every key
// press replaces the pending binding with the pressed physical key and the modifiers held then.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <optional>
#include <set>

#include "app/services/hotkey_binding.h"

namespace app::common {

using services::HotkeyModifier;
using services::KeyBinding;

/// The physical key of a key event: from its native scan code where that is an XKB key code
/// (evdev + 8, on X11 and Wayland), else from its logical key.
std::optional<std::uint32_t> usageOfKeyEvent(std::uint32_t nativeScanCode, int qtKey,
                                             bool scanCodesAreXkb);

/// The binding a key-down records: `usage` as the key, the held modifiers in their fixed order
/// without the one the key itself belongs to, identifier and scope of `pending` (a new identifier
/// and system scope without one).
KeyBinding recordKey(const std::optional<KeyBinding>& pending, std::uint32_t usage,
                     const std::set<HotkeyModifier>& held);

/// The modifiers a toolkit modifier mask holds, with Caps Lock when it is held down.
std::set<HotkeyModifier> heldModifiers(int qtModifiers, bool capsLockHeld);

/// The key caps of a binding: each modifier, then the key.
QStringList keyCaps(const KeyBinding& binding);

class HotkeyRecorder : public QObject {
  Q_OBJECT
  QML_ELEMENT
  /// The binding the dialog opened with (a KeyBinding, or nothing).
  Q_PROPERTY(QVariant given READ given WRITE setGiven NOTIFY pendingChanged)
  /// The pending binding (a KeyBinding, or nothing).
  Q_PROPERTY(QVariant pending READ pending NOTIFY pendingChanged)
  Q_PROPERTY(bool hasPending READ hasPending NOTIFY pendingChanged)
  Q_PROPERTY(QStringList caps READ caps NOTIFY pendingChanged)

 public:
  using QObject::QObject;

  QVariant given() const;
  void setGiven(const QVariant& binding);
  QVariant pending() const;
  bool hasPending() const { return pending_.has_value(); }
  QStringList caps() const { return pending_ ? keyCaps(*pending_) : QStringList(); }

  /// A key-down; true when it was recorded (the event is then consumed).
  Q_INVOKABLE bool keyPressed(int nativeScanCode, int key, int modifiers);
  /// A key-up: only ends a held Caps Lock; the event is passed on.
  Q_INVOKABLE void keyReleased(int nativeScanCode, int key);

 Q_SIGNALS:
  void pendingChanged();

 private:
  std::optional<std::uint32_t> usageOf(int nativeScanCode, int key) const;

  std::optional<KeyBinding> given_;
  std::optional<KeyBinding> pending_;
  bool capsLockHeld_ = false;
};

}  // namespace app::common
