#pragma once
// The app mover's shortcut: shows the global hot key that opens the dialog at the cursor and lets
// the user set, change or remove it. While the choice is open no global hot key fires.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

#include "app/services/hotkey_binding.h"

namespace app::services {
class HotkeyService;
}

namespace app::features::app_mover {

/// "Ctrl + Shift + M": the modifiers in their stored order, then the key in capitals.
QString formatHotKey(const services::KeyBinding& binding);

class AppMoverShortcutController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool bound READ bound NOTIFY changed)
  Q_PROPERTY(QString buttonText READ buttonText NOTIFY changed)
  Q_PROPERTY(QString tooltip READ tooltip NOTIFY changed)
  /// The binding the choice opened with (a KeyBinding, or nothing): the recorder starts there.
  Q_PROPERTY(QVariant openedWith READ openedWith NOTIFY changed)
  /// Whether the choice was opened with a binding (it offers Remove then).
  Q_PROPERTY(bool canRemove READ canRemove NOTIFY changed)

 public:
  /// For QML: the locator's hot-key service.
  explicit AppMoverShortcutController(QObject* parent = nullptr);
  explicit AppMoverShortcutController(std::function<services::HotkeyService*()> hotkeys,
                                      QObject* parent = nullptr);

  std::optional<services::KeyBinding> binding() const;
  bool bound() const { return binding().has_value(); }
  QString buttonText() const;
  QString tooltip() const;
  QVariant openedWith() const;
  bool canRemove() const { return opened_with_.has_value(); }

  /// The choice opens: hot keys are unregistered so that none fires while keys are pressed.
  Q_INVOKABLE void beginChoice();
  /// The choice closed: "set" saves `recorded` (a KeyBinding), "remove" deletes the binding,
  /// anything else (cancel, a click outside, "set" without a combination) changes nothing. Hot
  /// keys are registered again in every case.
  Q_INVOKABLE void finishChoice(const QString& action, const QVariant& recorded = {});
  void finishChoice(const QString& action, const std::optional<services::KeyBinding>& recorded);

 Q_SIGNALS:
  void changed();

 private:
  services::HotkeyService* hotkeys() const;

  std::function<services::HotkeyService*()> hotkeys_;
  std::optional<services::KeyBinding> opened_with_;
};

}  // namespace app::features::app_mover
