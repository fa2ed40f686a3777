#pragma once
// The keyboard pad: a press on it captures the keyboard of the whole application, and each key
// of the forwarded set goes out once as pressed and once as released (auto-repeat is not
// forwarded). Escape, the end of the pointer lock, the pad being disabled or removed end the
// capture, which releases every held key.

#include <QtQml/qqmlregistration.h>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

namespace app::features::ar_space {

class KeyboardMovePadController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
  Q_PROPERTY(bool active READ active NOTIFY activeChanged)

 public:
  explicit KeyboardMovePadController(QObject* parent = nullptr);
  ~KeyboardMovePadController() override;

  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  bool active() const { return active_; }
  /// The key names sent as pressed and not yet released, in the order they were pressed.
  QStringList heldKeys() const { return held_order_; }

  /// Starts a capture when enabled and not capturing; never ends one.
  Q_INVOKABLE void toggleCapture();
  Q_INVOKABLE void deactivate();

 Q_SIGNALS:
  void enabledChanged();
  void activeChanged();
  /// A key for the renderer.
  void key(const QString& name, bool pressed);
  void captureEnded();

 public:
  /// The application-wide key handler while capturing: true takes the event from the UI.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void activate();
  void releaseAllKeys();

  bool enabled_ = false;
  bool active_ = false;
  bool filtering_ = false;
  bool locked_ = false;
  // The name each physical key was pressed as, so its release matches even when the layout's
  // meaning changed meanwhile (Shift let go first, Num Lock).
  QHash<QString, QString> held_by_key_;
  QStringList held_order_;
};

}  // namespace app::features::ar_space
