#pragma once
// The hot-key management screen's logic: one card per action with its binding, and what a closed
// shortcut dialog changes. While a dialog is open no hot key is registered, so a pressed
// combination is recorded instead of fired.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include "app/services/hotkey_binding.h"

namespace app::services {
class HotkeyService;
}

namespace app::features::hotkeys {

/// The localisation keys of an action's name and description.
struct HotkeyActionTexts {
  const char* nameKey;
  const char* descriptionKey;
};
HotkeyActionTexts hotkeyActionTexts(services::HotKeyAction action);

class ManageHotkeyController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  /// One map per action in the fixed order: "action" (its index), "title", "subtitle", "caps"
  /// (the key caps of its binding; empty when it has none), and "note" and "offer" (the key caps
  /// of a combination to take instead) when the window manager takes the action's keys itself.
  Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)

 public:
  /// Takes the hot-key service from the locator.
  explicit ManageHotkeyController(QObject* parent = nullptr);
  explicit ManageHotkeyController(services::HotkeyService& hotkeys, QObject* parent = nullptr);

  QVariantList cards() const;
  /// The binding of the action at `index` (a KeyBinding), or nothing.
  Q_INVOKABLE QVariant bindingOf(int index) const;
  /// The name of the action at `index`, the dialog's title.
  Q_INVOKABLE QString titleOf(int index) const;

  /// Binds the action at `index` to the combination its card offers instead.
  Q_INVOKABLE void takeOffer(int index);
  /// A shortcut dialog opened: every hot key is switched off.
  Q_INVOKABLE void dialogOpened();
  /// The dialog closed with `word` ("set", "remove" or "" for no result) and the pending
  /// binding; the change is stored (a conflict is shown), then the hot keys are registered
  /// again in every case.
  Q_INVOKABLE void dialogClosed(int index, const QString& word, const QVariant& binding);

 Q_SIGNALS:
  void changed();

 private:
  services::HotkeyService& hotkeys_;
};

class HotkeyOnboarding : public QObject {
  Q_OBJECT
  QML_ELEMENT

 public:
  using QObject::QObject;
  /// Pushes the management screen.
  Q_INVOKABLE void openManageHotkeys();
};

}  // namespace app::features::hotkeys
