#include "app/common/hotkey_recorder.h"

#include <QGuiApplication>

#include <array>
#include <utility>

#include "platform/keyboard_keys.h"

namespace app::common {
namespace {

// The modifier each modifier key belongs to, by USB HID usage.
constexpr std::array<std::pair<std::uint32_t, HotkeyModifier>, 9> kModifierKeys{{
    {0x00070039, HotkeyModifier::capsLock},
    {0x000700E0, HotkeyModifier::control},
    {0x000700E1, HotkeyModifier::shift},
    {0x000700E2, HotkeyModifier::alt},
    {0x000700E3, HotkeyModifier::meta},
    {0x000700E4, HotkeyModifier::control},
    {0x000700E5, HotkeyModifier::shift},
    {0x000700E6, HotkeyModifier::alt},
    {0x000700E7, HotkeyModifier::meta},
}};
constexpr std::uint32_t kCapsLock = 0x00070039;

// XKB key codes are evdev codes moved up by 8.
constexpr std::uint32_t kXkbOffset = 8;

bool scanCodesAreXkb() {
  const QString platform = QGuiApplication::platformName();
  return platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
}

}  // namespace

std::optional<std::uint32_t> usageOfKeyEvent(std::uint32_t nativeScanCode, int qtKey,
                                             bool scanCodesAreXkb) {
  if (scanCodesAreXkb && nativeScanCode > kXkbOffset && nativeScanCode - kXkbOffset <= 0xFFFF) {
    const auto key =
        platform::physical_key_from_evdev(static_cast<std::uint16_t>(nativeScanCode - kXkbOffset));
    if (key) return key->usage;
  }
  return services::usageOfLogicalKey(qtKey);
}

KeyBinding recordKey(const std::optional<KeyBinding>& pending, std::uint32_t usage,
                     const std::set<HotkeyModifier>& held) {
  std::optional<HotkeyModifier> own;
  for (const auto& [key, modifier] : kModifierKeys) {
    if (key == usage) own = modifier;
  }
  std::vector<HotkeyModifier> modifiers;
  // std::set keeps the enum's order: alt, capsLock, control, fn, meta, shift.
  for (const auto modifier : held) {
    if (modifier != own) modifiers.push_back(modifier);
  }
  if (!pending) return KeyBinding::make(usage, std::move(modifiers));
  KeyBinding binding = *pending;
  binding.usage = usage;
  binding.modifiers = std::move(modifiers);
  return binding;
}

std::set<HotkeyModifier> heldModifiers(int qtModifiers, bool capsLockHeld) {
  std::set<HotkeyModifier> held;
  if (qtModifiers & Qt::AltModifier) held.insert(HotkeyModifier::alt);
  if (capsLockHeld) held.insert(HotkeyModifier::capsLock);
  if (qtModifiers & Qt::ControlModifier) held.insert(HotkeyModifier::control);
  if (qtModifiers & Qt::MetaModifier) held.insert(HotkeyModifier::meta);
  if (qtModifiers & Qt::ShiftModifier) held.insert(HotkeyModifier::shift);
  return held;
}

QStringList keyCaps(const KeyBinding& binding) {
  return binding.displayText().split(QStringLiteral(" + "));
}

QVariant HotkeyRecorder::given() const {
  return given_ ? QVariant::fromValue(*given_) : QVariant();
}

void HotkeyRecorder::setGiven(const QVariant& binding) {
  given_ = binding.canConvert<KeyBinding>() && binding.isValid()
               ? std::optional<KeyBinding>(binding.value<KeyBinding>())
               : std::nullopt;
  pending_ = given_;
  capsLockHeld_ = false;
  Q_EMIT pendingChanged();
}

QVariant HotkeyRecorder::pending() const {
  return pending_ ? QVariant::fromValue(*pending_) : QVariant();
}

std::optional<std::uint32_t> HotkeyRecorder::usageOf(int nativeScanCode, int key) const {
  return usageOfKeyEvent(static_cast<std::uint32_t>(nativeScanCode), key, scanCodesAreXkb());
}

bool HotkeyRecorder::keyPressed(int nativeScanCode, int key, int modifiers) {
  const auto usage = usageOf(nativeScanCode, key);
  if (!usage) return false;
  if (*usage == kCapsLock) capsLockHeld_ = true;
  pending_ = recordKey(pending_, *usage, heldModifiers(modifiers, capsLockHeld_));
  Q_EMIT pendingChanged();
  return true;
}

void HotkeyRecorder::keyReleased(int nativeScanCode, int key) {
  if (usageOf(nativeScanCode, key) == kCapsLock) capsLockHeld_ = false;
}

}  // namespace app::common
