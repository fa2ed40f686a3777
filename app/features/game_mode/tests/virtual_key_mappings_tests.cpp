#include "app/features/game_mode/virtual_key_mappings.h"

#include <gtest/gtest.h>

#include <QSet>

namespace app::features::game_mode {
namespace {

TEST(KeyMappings, labels_drop_one_prefix_and_turn_underscores_into_blanks) {
  const std::pair<const char*, const char*> cases[] = {
      {"VK_NUMPAD7", "NUMPAD7"},
      {"VK_OEM_MINUS", "OEM MINUS"},
      {"XINPUT_GAMEPAD_RIGHT_THUMB", "RIGHT THUMB"},
      {"XINPUT_GAMEPAD_A", "A"},
      {"XINPUT_GAMEPAD_DPAD_UP", "DPAD UP"},
      {"hold", "hold"},
      {"VK_XINPUT_GAMEPAD_A", "XINPUT GAMEPAD A"},
  };
  for (const auto& [name, label] : cases) {
    EXPECT_EQ(KeyMappings::getDisplayName(QString::fromLatin1(name)), QString::fromLatin1(label));
  }
}

TEST(KeyMappings, all_keys_are_85_distinct_names_in_character_code_order) {
  const QStringList keys = KeyMappings::getAllAvailableKeys();
  ASSERT_EQ(keys.size(), 85);
  EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), 85);
  EXPECT_EQ(keys.front(), "VK_ADD");
  EXPECT_EQ(keys.back(), "XINPUT_GAMEPAD_Y");
  EXPECT_EQ(keys[keys.indexOf("VK_F19") + 1], "VK_F2");
  EXPECT_LT(keys.indexOf("VK_UP"), keys.indexOf("XINPUT_GAMEPAD_A"));
  // The driver's own names, not Windows' constants.
  for (const char* name : {"VK_LMOUSE", "VK_CAPS", "VK_PGDWN", "VK_RBRACKET", "VK_F24"}) {
    EXPECT_TRUE(keys.contains(QString::fromLatin1(name))) << name;
  }
  EXPECT_FALSE(keys.contains("VK_RETURN"));
}

TEST(KeyMappings, kinds_are_sorted_and_every_list_is_a_fresh_copy) {
  EXPECT_EQ(KeyBindTypeMappings::getAvailableKeyBindTypes(),
            (QStringList{"hold", "switch", "toggle"}));
  QStringList first = XInputMappings::getAvailableXInputButtons();
  ASSERT_EQ(first.size(), 17);
  first.clear();
  EXPECT_EQ(XInputMappings::getAvailableXInputButtons().size(), 17);
  EXPECT_EQ(VirtualKeyMappings::getAvailableVirtualKeys().size(), 68);
}

TEST(KeyMappings, codes_are_the_button_bits_and_key_codes) {
  auto code = [](const NameCodeTable& table, const char* name) {
    for (const auto& [n, c] : table) {
      if (n == QLatin1String(name)) return c;
    }
    return std::int64_t{-1};
  };
  EXPECT_EQ(code(XInputMappings::xInputMappings(), "XINPUT_GAMEPAD_GUIDE"), 0x400);
  EXPECT_EQ(code(XInputMappings::xInputMappings(), "XINPUT_GAMEPAD_RIGHT_TRIGGER"), 0x20000);
  EXPECT_EQ(code(VirtualKeyMappings::virtualKeyMappings(), "VK_NUMPAD9"), 105);
  EXPECT_EQ(code(VirtualKeyMappings::virtualKeyMappings(), "VK_F24"), 135);
  EXPECT_EQ(code(VirtualKeyMappings::virtualKeyMappings(), "VK_OEM_PLUS"), 187);
  EXPECT_EQ(code(KeyBindTypeMappings::keyBindTypeMappings(), "hold"), 3);
}

}  // namespace
}  // namespace app::features::game_mode
