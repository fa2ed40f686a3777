#pragma once
// The app mover's shortcut: shows the global hot key that opens the dialog at the cursor and lets
// the user set, change or remove it. While the choice is open no global hot key fires.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

#include "app/services/hotkey_binding.h"

namespace app::services {
class HotkeyService;
}

namespace app::features::app_mover {

/// "Ctrl + Shift + M": the modifiers in their stored order, then the key in capitals.
QString formatHotKey(const services::KeyBinding& binding);

/// The combination a recorder reports for a key press: the key (a modifier pressed alone is the
/// key itself) with the other modifiers held; none for a key the hot keys cannot use.
std::optional<services::KeyBinding> recordedHotKey(int qtKey, Qt::KeyboardModifiers modifiers);

class AppMoverShortcutController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool bound READ bound NOTIFY changed)
  Q_PROPERTY(QString buttonText READ buttonText NOTIFY changed)
  Q_PROPERTY(QString tooltip READ tooltip NOTIFY changed)
  /// The choice dialog's combination, shown and offered for saving.
  Q_PROPERTY(bool hasRecorded READ hasRecorded NOTIFY changed)
  Q_PROPERTY(QString recordedText READ recordedText NOTIFY changed)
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
  bool hasRecorded() const { return recorded_.has_value(); }
  QString recordedText() const { return recorded_ ? formatHotKey(*recorded_) : QString(); }
  bool canRemove() const { return opened_with_.has_value(); }

  /// The choice opens: the recorder starts from the current binding, hot keys are unregistered.
  Q_INVOKABLE void beginChoice();
  /// A key press in the recorder.
  Q_INVOKABLE void record(int qtKey, int modifiers);
  void recordBinding(services::KeyBinding binding);
  /// The choice closed: "set" saves the recorded combination, "remove" deletes the binding,
  /// anything else (cancel, a click outside) changes nothing. Hot keys are registered again.
  Q_INVOKABLE void finishChoice(const QString& action);

 Q_SIGNALS:
  void changed();

 private:
  services::HotkeyService* hotkeys() const;

  std::function<services::HotkeyService*()> hotkeys_;
  std::optional<services::KeyBinding> opened_with_;
  std::optional<services::KeyBinding> recorded_;
};

}  // namespace app::features::app_mover
