#pragma once
// The AR-space control card: the preparation tools while the renderer is not connected, and the
// commands and the camera move pad while it is. A held move button moves the camera: the vector
// goes to the renderer on every change and then every 33 ms until the last button is let go.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <array>
#include <chrono>

namespace app::features::ar_space {

class ArSpaceButtonsController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QStringList types READ types WRITE setTypes NOTIFY changed)
  Q_PROPERTY(bool connected READ connected NOTIFY changed)
  Q_PROPERTY(bool showAddDesktop READ showAddDesktop NOTIFY changed)
  Q_PROPERTY(bool showRemoveAll READ showRemoveAll NOTIFY changed)
  Q_PROPERTY(bool moving READ moving NOTIFY movingChanged)

 public:
  /// The move pad's buttons: the arrow cluster, then the second column.
  enum MoveButton { Top, Left, Middle, Right, Upper, Lower };
  Q_ENUM(MoveButton)

  explicit ArSpaceButtonsController(QObject* parent = nullptr);
  ~ArSpaceButtonsController() override;

  /// The optional preparation buttons: "addDesktop", "pickTarget", "removeAll", "imuFilter".
  QStringList types() const { return types_; }
  void setTypes(const QStringList& types);
  bool connected() const;
  bool showAddDesktop() const;
  bool showRemoveAll() const { return types_.contains(QStringLiteral("removeAll")); }
  bool moving() const { return timer_.isActive(); }

  Q_INVOKABLE void pressMove(int button);
  Q_INVOKABLE void releaseMove(int button);

  Q_INVOKABLE void addMonitor();
  Q_INVOKABLE void recenter();
  Q_INVOKABLE void syncDisplays();
  Q_INVOKABLE void zoomOut();
  /// Moves the mouse into the AR space, or says the renderer is not connected.
  Q_INVOKABLE void enterRiRidid();
  /// Asks for a flat surface first; calibrates on Continue.
  Q_INVOKABLE void startCalibration();
  /// The keyboard pad's keys, while the renderer is connected.
  Q_INVOKABLE void sendKeyboardInput(const QString& key, bool pressed);
  Q_INVOKABLE void openPage(const QString& page);
  Q_INVOKABLE void manageApps();

  /// Ends a move: the timer and the held buttons go; a zero vector is sent when the last one
  /// was not zero, or always with `forceZero`.
  void stopInput(bool forceZero = false);

  static constexpr std::chrono::milliseconds kRepeat{33};

 Q_SIGNALS:
  void changed();
  void movingChanged();

 private:
  void setHeld(int button, bool held);
  void recomputeAndSend();
  void sendInput();
  void onConnectionChanged();

  QStringList types_;
  std::array<bool, 6> held_{};
  std::array<float, 3> vector_{};
  std::array<float, 3> last_sent_{};
  QTimer timer_;
};

}  // namespace app::features::ar_space
