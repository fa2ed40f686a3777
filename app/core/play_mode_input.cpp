#include "app/core/play_mode_input.h"

#include <cmath>
#include <limits>

#include "app/core/play_mode_input_channel.h"
#include "shared/common_kox/numeric.h"

namespace app::core {
namespace {

bool is_number(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
      return true;
    default:
      return false;
  }
}

// Truncated towards zero; a value beyond int (or not a number) saturates rather than wraps.
int truncated(double value) { return common_kox::saturating_cast<int>(value); }

}  // namespace

PlayModeInput::PlayModeInput(PlayModeInputChannel* channel, QObject* parent)
    : QObject(parent), channel_(channel ? channel : PlayModeInputChannel::current()) {
  if (!channel_) return;
  connect(channel_, &PlayModeInputChannel::event, this, [this](const QVariantMap& raw) {
    const auto event = _parseEvent(raw);
    if (!event) return;
    if (const auto* button = std::get_if<PlayModeButtonEvent>(&*event)) {
      Q_EMIT buttonEvent(button->button, button->pressed);
    } else {
      Q_EMIT wheelEvent(std::get<PlayModeWheelEvent>(*event).deltaY);
    }
  });
  connect(channel_, &QObject::destroyed, this, [this] { channel_ = nullptr; });
  channel_->listen();
}

PlayModeInput::~PlayModeInput() {
  if (channel_) channel_->cancel();
}

std::optional<PlayModeInputEvent> PlayModeInput::_parseEvent(const QVariant& raw) {
  // QVariantMap keys are always text; a hash converts the same way.
  if (raw.typeId() != QMetaType::QVariantMap && raw.typeId() != QMetaType::QVariantHash) {
    return std::nullopt;
  }
  const QVariantMap event = raw.toMap();
  const QVariant type = event.value(QStringLiteral("type"));
  if (type.typeId() != QMetaType::QString) return std::nullopt;
  if (type.toString() == QLatin1String("button")) {
    const QVariant button = event.value(QStringLiteral("button"));
    const QVariant pressed = event.value(QStringLiteral("pressed"));
    if (!is_number(button) || pressed.typeId() != QMetaType::Bool) return std::nullopt;
    return PlayModeButtonEvent{truncated(button.toDouble()), pressed.toBool()};
  }
  if (type.toString() == QLatin1String("wheel")) {
    const QVariant delta = event.value(QStringLiteral("deltaY"));
    if (!is_number(delta)) return std::nullopt;
    return PlayModeWheelEvent{delta.toDouble()};
  }
  return std::nullopt;
}

}  // namespace app::core
