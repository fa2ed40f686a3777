#include "app/core/play_mode_input_channel.h"

#include <QMetaObject>
#include <QPointer>

#include "app/core/locator.h"
#include "app/core/log.h"

namespace app::core {
namespace {

// Well inside the grab's watchdog, so that only a blocked event loop lets the buttons go.
constexpr auto kHeartbeat = std::chrono::milliseconds(250);

}  // namespace

PlayModeInputChannel::PlayModeInputChannel(std::shared_ptr<platform::PointerButtonGrab> grab,
                                           QObject* parent)
    : QObject(parent), grab_(std::move(grab)) {
  heartbeat_.setInterval(kHeartbeat);
  connect(&heartbeat_, &QTimer::timeout, this, [this] { grab_->keep_alive(); });
}

PlayModeInputChannel* PlayModeInputChannel::current() {
  return Locator::instance().find<PlayModeInputChannel>();
}

PlayModeInputChannel::~PlayModeInputChannel() {
  // Gone while listened to: the buttons must not stay with a channel that no longer exists.
  if (listeners_ > 0) grab_->release();
}

void PlayModeInputChannel::listen() {
  if (++listeners_ > 1) return;
  QPointer<PlayModeInputChannel> self(this);
  auto taken = grab_->grab([self](const platform::PointerButtonEvent& e) {
    QMetaObject::invokeMethod(
        self.data(),
        [self, e] {
          if (self && self->listeners_ > 0) Q_EMIT self->event(event_map(e));
        },
        Qt::QueuedConnection);
  });
  if (!taken) {
    log()->error(QStringLiteral("Play-mode input is not available: %1")
                     .arg(QString::fromStdString(taken.error().text)));
    return;
  }
  heartbeat_.start();
}

void PlayModeInputChannel::cancel() {
  if (listeners_ == 0) return;
  if (--listeners_ > 0) return;
  heartbeat_.stop();
  grab_->release();
}

QVariantMap PlayModeInputChannel::event_map(const platform::PointerButtonEvent& event) {
  if (event.kind == platform::PointerButtonEvent::Kind::Wheel) {
    return {{QStringLiteral("type"), QStringLiteral("wheel")},
            {QStringLiteral("deltaY"), event.delta_y}};
  }
  return {{QStringLiteral("type"), QStringLiteral("button")},
          {QStringLiteral("button"), event.button},
          {QStringLiteral("pressed"), event.pressed}};
}

}  // namespace app::core
