#pragma once
// The play-mode input channel "orvel_play_mode_input": while anyone listens, the mouse buttons
// and the vertical wheel of the whole desktop come here as events and reach no other program.
// The first listener takes them, the last one to leave gives them back.

#include <QObject>
#include <QTimer>
#include <QVariantMap>

#include <memory>

#include "platform/pointer_button_grab.h"

namespace app::core {

inline constexpr auto kPlayModeInputChannel = "orvel_play_mode_input";

class PlayModeInputChannel : public QObject {
  Q_OBJECT

 public:
  explicit PlayModeInputChannel(std::shared_ptr<platform::PointerButtonGrab> grab,
                                QObject* parent = nullptr);
  ~PlayModeInputChannel() override;

  /// The channel the runner registered for the window, or null outside of it.
  static PlayModeInputChannel* current();

  /// One more listener; the first one takes the buttons. A grab that fails is logged and leaves
  /// the channel listening without input; the next first listener tries again.
  void listen();
  /// One listener fewer; the last one gives the buttons back.
  void cancel();
  int listeners() const { return listeners_; }

  /// The event map of one button change or wheel step.
  static QVariantMap event_map(const platform::PointerButtonEvent& event);

 Q_SIGNALS:
  /// {"type": "button", "button": int, "pressed": bool} or {"type": "wheel", "deltaY": double}.
  void event(const QVariantMap& event);

 private:
  std::shared_ptr<platform::PointerButtonGrab> grab_;
  QTimer heartbeat_;
  int listeners_ = 0;
};

}  // namespace app::core
