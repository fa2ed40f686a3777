#include "app/features/ar_space/renderer_key_codes.h"

#include <QHash>

namespace app::features::ar_space {
namespace {

// X keysyms of the right-hand modifiers; their left twins are one less.
constexpr quint32 kShiftR = 0xffe2;
constexpr quint32 kControlR = 0xffe4;
constexpr quint32 kAltR = 0xffea;
constexpr quint32 kSuperR = 0xffec;

const QHash<int, QString>& plain_keys() {
  static const QHash<int, QString> table = [] {
    QHash<int, QString> t;
    for (int k = Qt::Key_A; k <= Qt::Key_Z; ++k) {
      t.insert(k, QStringLiteral("Key") + QChar('A' + (k - Qt::Key_A)));
    }
    for (int k = Qt::Key_0; k <= Qt::Key_9; ++k) {
      t.insert(k, QStringLiteral("Digit") + QChar('0' + (k - Qt::Key_0)));
    }
    for (int k = Qt::Key_F1; k <= Qt::Key_F12; ++k) {
      t.insert(k, QStringLiteral("F%1").arg(k - Qt::Key_F1 + 1));
    }
    const std::pair<int, const char*> named[] = {
        {Qt::Key_QuoteLeft, "Backquote"},
        {Qt::Key_Backslash, "Backslash"},
        {Qt::Key_BracketLeft, "BracketLeft"},
        {Qt::Key_BracketRight, "BracketRight"},
        {Qt::Key_Comma, "Comma"},
        {Qt::Key_Equal, "Equal"},
        {Qt::Key_Minus, "Minus"},
        {Qt::Key_Period, "Period"},
        // Only the double quote: the apostrophe is not forwarded.
        {Qt::Key_QuoteDbl, "Quote"},
        {Qt::Key_Semicolon, "Semicolon"},
        {Qt::Key_Slash, "Slash"},
        {Qt::Key_Space, "Space"},
        {Qt::Key_CapsLock, "CapsLock"},
        {Qt::Key_Backspace, "Backspace"},
        {Qt::Key_Tab, "Tab"},
        {Qt::Key_Backtab, "Tab"},
        {Qt::Key_Return, "Enter"},
        {Qt::Key_Delete, "Delete"},
        {Qt::Key_Insert, "Insert"},
        {Qt::Key_Menu, "ContextMenu"},
        {Qt::Key_Home, "Home"},
        {Qt::Key_End, "End"},
        {Qt::Key_PageUp, "PageUp"},
        {Qt::Key_PageDown, "PageDown"},
        {Qt::Key_Up, "ArrowUp"},
        {Qt::Key_Down, "ArrowDown"},
        {Qt::Key_Left, "ArrowLeft"},
        {Qt::Key_Right, "ArrowRight"},
        {Qt::Key_Super_L, "SuperLeft"},
        {Qt::Key_Super_R, "SuperRight"},
        {Qt::Key_AltGr, "AltRight"},
    };
    for (const auto& [k, name] : named) t.insert(k, QString::fromLatin1(name));
    return t;
  }();
  return table;
}

const QHash<int, QString>& keypad_keys() {
  static const QHash<int, QString> table = [] {
    QHash<int, QString> t;
    for (int k = Qt::Key_0; k <= Qt::Key_9; ++k) {
      t.insert(k, QStringLiteral("Numpad") + QChar('0' + (k - Qt::Key_0)));
    }
    const std::pair<int, const char*> named[] = {
        {Qt::Key_Plus, "NumpadAdd"},          {Qt::Key_Minus, "NumpadSubtract"},
        {Qt::Key_Asterisk, "NumpadMultiply"}, {Qt::Key_Slash, "NumpadDivide"},
        {Qt::Key_Period, "NumpadDecimal"},    {Qt::Key_Comma, "NumpadDecimal"},
        {Qt::Key_Equal, "NumpadEqual"},       {Qt::Key_Enter, "NumpadEnter"},
    };
    for (const auto& [k, name] : named) t.insert(k, QString::fromLatin1(name));
    return t;
  }();
  return table;
}

QString sided(const char* base, bool right) {
  return QString::fromLatin1(base) + (right ? QStringLiteral("Right") : QStringLiteral("Left"));
}

}  // namespace

std::optional<QString> renderer_key_code(const LogicalKey& key) {
  switch (key.key) {
    case Qt::Key_Shift:
      return sided("Shift", key.keysym == kShiftR);
    case Qt::Key_Control:
      return sided("Control", key.keysym == kControlR);
    case Qt::Key_Alt:
      return sided("Alt", key.keysym == kAltR);
    case Qt::Key_Meta:
      return sided("Super", key.keysym == kSuperR);
    default:
      break;
  }
  if (key.keypad) {
    if (auto it = keypad_keys().find(key.key); it != keypad_keys().end()) return *it;
  }
  // Qt's keypad Enter without the keypad flag is still the keypad's.
  if (key.key == Qt::Key_Enter) return QStringLiteral("NumpadEnter");
  if (auto it = plain_keys().find(key.key); it != plain_keys().end()) return *it;
  return std::nullopt;
}

}  // namespace app::features::ar_space
