#include "app/features/game_mode/virtual_key_mappings.h"

#include <algorithm>

#include "platform/virtual_keys.h"

namespace app::features::game_mode {
namespace {

QStringList sorted_names(const NameCodeTable& table) {
  QStringList names;
  for (const auto& [name, code] : table) names.push_back(name);
  // Plain character-code order: "VK_F19" before "VK_F2".
  std::sort(names.begin(), names.end(),
            [](const QString& a, const QString& b) { return a.compare(b) < 0; });
  return names;
}

// The driver's names in its order, with Windows' name of each code where the two differ.
struct DriverKey {
  const char* name;
  std::uint8_t code;
};

constexpr DriverKey kDriverKeys[] = {
    {"VK_LMOUSE", platform::virtual_key("VK_LBUTTON")},
    {"VK_RMOUSE", platform::virtual_key("VK_RBUTTON")},
    {"VK_MMOUSE", platform::virtual_key("VK_MBUTTON")},
    {"VK_MOUSE4", platform::virtual_key("VK_XBUTTON1")},
    {"VK_MOUSE5", platform::virtual_key("VK_XBUTTON2")},
    {"VK_BACKSPACE", platform::virtual_key("VK_BACK")},
    {"VK_TAB", platform::virtual_key("VK_TAB")},
    {"VK_SHIFT", platform::virtual_key("VK_SHIFT")},
    {"VK_CONTROL", platform::virtual_key("VK_CONTROL")},
    {"VK_MENU", platform::virtual_key("VK_MENU")},
    {"VK_PAUSE", platform::virtual_key("VK_PAUSE")},
    {"VK_CAPS", platform::virtual_key("VK_CAPITAL")},
    {"VK_ESCAPE", platform::virtual_key("VK_ESCAPE")},
    {"VK_SPACE", platform::virtual_key("VK_SPACE")},
    {"VK_PGUP", platform::virtual_key("VK_PRIOR")},
    {"VK_PGDWN", platform::virtual_key("VK_NEXT")},
    {"VK_END", platform::virtual_key("VK_END")},
    {"VK_HOME", platform::virtual_key("VK_HOME")},
    {"VK_LEFT", platform::virtual_key("VK_LEFT")},
    {"VK_UP", platform::virtual_key("VK_UP")},
    {"VK_RIGHT", platform::virtual_key("VK_RIGHT")},
    {"VK_DOWN", platform::virtual_key("VK_DOWN")},
    {"VK_SNAPSHOT", platform::virtual_key("VK_SNAPSHOT")},
    {"VK_INSERT", platform::virtual_key("VK_INSERT")},
    {"VK_DELETE", platform::virtual_key("VK_DELETE")},
    {"VK_NUMPAD0", platform::virtual_key("VK_NUMPAD0")},
    {"VK_NUMPAD1", platform::virtual_key("VK_NUMPAD1")},
    {"VK_NUMPAD2", platform::virtual_key("VK_NUMPAD2")},
    {"VK_NUMPAD3", platform::virtual_key("VK_NUMPAD3")},
    {"VK_NUMPAD4", platform::virtual_key("VK_NUMPAD4")},
    {"VK_NUMPAD5", platform::virtual_key("VK_NUMPAD5")},
    {"VK_NUMPAD6", platform::virtual_key("VK_NUMPAD6")},
    {"VK_NUMPAD7", platform::virtual_key("VK_NUMPAD7")},
    {"VK_NUMPAD8", platform::virtual_key("VK_NUMPAD8")},
    {"VK_NUMPAD9", platform::virtual_key("VK_NUMPAD9")},
    {"VK_MULTIPLY", platform::virtual_key("VK_MULTIPLY")},
    {"VK_ADD", platform::virtual_key("VK_ADD")},
    {"VK_SUBTRACT", platform::virtual_key("VK_SUBTRACT")},
    {"VK_DECIMAL", platform::virtual_key("VK_DECIMAL")},
    {"VK_DIVIDE", platform::virtual_key("VK_DIVIDE")},
    {"VK_F1", platform::virtual_key("VK_F1")},
    {"VK_F2", platform::virtual_key("VK_F2")},
    {"VK_F3", platform::virtual_key("VK_F3")},
    {"VK_F4", platform::virtual_key("VK_F4")},
    {"VK_F5", platform::virtual_key("VK_F5")},
    {"VK_F6", platform::virtual_key("VK_F6")},
    {"VK_F7", platform::virtual_key("VK_F7")},
    {"VK_F8", platform::virtual_key("VK_F8")},
    {"VK_F9", platform::virtual_key("VK_F9")},
    {"VK_F10", platform::virtual_key("VK_F10")},
    {"VK_F11", platform::virtual_key("VK_F11")},
    {"VK_F12", platform::virtual_key("VK_F12")},
    {"VK_F13", platform::virtual_key("VK_F13")},
    {"VK_F14", platform::virtual_key("VK_F14")},
    {"VK_F15", platform::virtual_key("VK_F15")},
    {"VK_F16", platform::virtual_key("VK_F16")},
    {"VK_F17", platform::virtual_key("VK_F17")},
    {"VK_F18", platform::virtual_key("VK_F18")},
    {"VK_F19", platform::virtual_key("VK_F19")},
    {"VK_F20", platform::virtual_key("VK_F20")},
    {"VK_F21", platform::virtual_key("VK_F21")},
    {"VK_F22", platform::virtual_key("VK_F22")},
    {"VK_F23", platform::virtual_key("VK_F23")},
    {"VK_F24", platform::virtual_key("VK_F24")},
    {"VK_OEM_MINUS", platform::virtual_key("VK_OEM_MINUS")},
    {"VK_OEM_PLUS", platform::virtual_key("VK_OEM_PLUS")},
    {"VK_LBRACKET", platform::virtual_key("VK_OEM_4")},
    {"VK_RBRACKET", platform::virtual_key("VK_OEM_6")},
};

NameCodeTable make_virtual_keys() {
  NameCodeTable table;
  for (const auto& [name, code] : kDriverKeys) table.emplace_back(QString::fromLatin1(name), code);
  return table;
}

}  // namespace

const NameCodeTable& KeyBindTypeMappings::keyBindTypeMappings() {
  static const NameCodeTable table = {{"switch", 1}, {"toggle", 2}, {"hold", 3}};
  return table;
}

QStringList KeyBindTypeMappings::getAvailableKeyBindTypes() {
  return sorted_names(keyBindTypeMappings());
}

const NameCodeTable& XInputMappings::xInputMappings() {
  // The guide button, left out of the published layout, takes 0x400; the analogue triggers take
  // the two bits above the 16-bit word.
  static const NameCodeTable table = {
      {"XINPUT_GAMEPAD_A", 0x1000},
      {"XINPUT_GAMEPAD_B", 0x2000},
      {"XINPUT_GAMEPAD_X", 0x4000},
      {"XINPUT_GAMEPAD_Y", 0x8000},
      {"XINPUT_GAMEPAD_RIGHT_SHOULDER", 0x200},
      {"XINPUT_GAMEPAD_LEFT_SHOULDER", 0x100},
      {"XINPUT_GAMEPAD_LEFT_TRIGGER", 0x10000},
      {"XINPUT_GAMEPAD_RIGHT_TRIGGER", 0x20000},
      {"XINPUT_GAMEPAD_DPAD_UP", 0x1},
      {"XINPUT_GAMEPAD_DPAD_DOWN", 0x2},
      {"XINPUT_GAMEPAD_DPAD_LEFT", 0x4},
      {"XINPUT_GAMEPAD_DPAD_RIGHT", 0x8},
      {"XINPUT_GAMEPAD_START", 0x10},
      {"XINPUT_GAMEPAD_BACK", 0x20},
      {"XINPUT_GAMEPAD_GUIDE", 0x400},
      {"XINPUT_GAMEPAD_LEFT_THUMB", 0x40},
      {"XINPUT_GAMEPAD_RIGHT_THUMB", 0x80},
  };
  return table;
}

QStringList XInputMappings::getAvailableXInputButtons() { return sorted_names(xInputMappings()); }

const NameCodeTable& VirtualKeyMappings::virtualKeyMappings() {
  static const NameCodeTable table = make_virtual_keys();
  return table;
}

QStringList VirtualKeyMappings::getAvailableVirtualKeys() {
  return sorted_names(virtualKeyMappings());
}

QStringList KeyMappings::getAllAvailableKeys() {
  QStringList names = VirtualKeyMappings::getAvailableVirtualKeys();
  names += XInputMappings::getAvailableXInputButtons();
  std::sort(names.begin(), names.end(),
            [](const QString& a, const QString& b) { return a.compare(b) < 0; });
  return names;
}

QString KeyMappings::getDisplayName(const QString& name) {
  QString label = name;
  if (label.startsWith(QLatin1String("VK_"))) {
    label.remove(0, 3);
  } else if (label.startsWith(QLatin1String("XINPUT_GAMEPAD_"))) {
    label.remove(0, 15);
  }
  return label.replace(QLatin1Char('_'), QLatin1Char(' '));
}

}  // namespace app::features::game_mode
