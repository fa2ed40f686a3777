#include "app/features/game_mode/virtual_key_mappings.h"

#include <algorithm>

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

NameCodeTable make_virtual_keys() {
  NameCodeTable table = {
      {"VK_LMOUSE", 1},   {"VK_RMOUSE", 2},    {"VK_MMOUSE", 4},    {"VK_MOUSE4", 5},
      {"VK_MOUSE5", 6},   {"VK_BACKSPACE", 8}, {"VK_TAB", 9},       {"VK_SHIFT", 16},
      {"VK_CONTROL", 17}, {"VK_MENU", 18},     {"VK_PAUSE", 19},    {"VK_CAPS", 20},
      {"VK_ESCAPE", 27},  {"VK_SPACE", 32},    {"VK_PGUP", 33},     {"VK_PGDWN", 34},
      {"VK_END", 35},     {"VK_HOME", 36},     {"VK_LEFT", 37},     {"VK_UP", 38},
      {"VK_RIGHT", 39},   {"VK_DOWN", 40},     {"VK_SNAPSHOT", 44}, {"VK_INSERT", 45},
      {"VK_DELETE", 46},
  };
  for (int i = 0; i <= 9; ++i) table.emplace_back(QStringLiteral("VK_NUMPAD%1").arg(i), 96 + i);
  table.insert(table.end(), {{"VK_MULTIPLY", 106},
                             {"VK_ADD", 107},
                             {"VK_SUBTRACT", 109},
                             {"VK_DECIMAL", 110},
                             {"VK_DIVIDE", 111}});
  for (int i = 1; i <= 24; ++i) table.emplace_back(QStringLiteral("VK_F%1").arg(i), 111 + i);
  table.insert(
      table.end(),
      {{"VK_OEM_MINUS", 189}, {"VK_OEM_PLUS", 187}, {"VK_LBRACKET", 219}, {"VK_RBRACKET", 221}});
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
