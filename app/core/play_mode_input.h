#pragma once
// The UI's end of the play-mode input channel: the runner's event maps as typed events. Keeping
// a PlayModeInput is one subscription to the channel (the runner captures the mouse buttons and
// the wheel while any is kept); letting it go cancels it.

#include <QObject>
#include <QVariant>

#include <optional>
#include <variant>

namespace app::core {

struct PlayModeButtonEvent {
  int button = 0;  // 0 left, 1 middle, 2 right, 3 back, 4 forward, as the runner numbers them
  bool pressed = false;
  bool operator==(const PlayModeButtonEvent&) const = default;
};

struct PlayModeWheelEvent {
  double deltaY = 0;  // -100 per notch away from the user
  bool operator==(const PlayModeWheelEvent&) const = default;
};

using PlayModeInputEvent = std::variant<PlayModeButtonEvent, PlayModeWheelEvent>;

class PlayModeInputChannel;

class PlayModeInput : public QObject {
  Q_OBJECT

 public:
  /// Listens to `channel` (the runner's one when null); without a channel no event comes.
  explicit PlayModeInput(PlayModeInputChannel* channel = nullptr, QObject* parent = nullptr);
  ~PlayModeInput() override;

  /// A button event for {"type": "button", "button": number, "pressed": bool}, a wheel event
  /// for {"type": "wheel", "deltaY": number}, none for anything else. Never throws.
  static std::optional<PlayModeInputEvent> _parseEvent(const QVariant& raw);

 Q_SIGNALS:
  void buttonEvent(int button, bool pressed);
  void wheelEvent(double deltaY);

 private:
  PlayModeInputChannel* channel_ = nullptr;
};

}  // namespace app::core
