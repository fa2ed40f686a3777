// The Qt key table: every name it gives is a key of the platform's table, and every key and name
// maps both ways.
#include "app/core/qt_keys.h"

#include <gtest/gtest.h>

#include <Qt>

#include "platform/keyboard_keys.h"

namespace app::core {
namespace {

TEST(QtKeys, every_row_and_every_name_maps_both_ways) {
  for (const QtKeyRow& row : qt_key_rows()) {
    for (const std::string_view name : {row.name, row.right}) {
      if (name.empty()) continue;
      const auto physical = platform::physical_key_from_name(name);
      ASSERT_TRUE(physical && physical->usage != 0) << name;
      const auto key = qt_key_of_name(name);
      ASSERT_TRUE(key) << name;
      EXPECT_EQ(qt_key_name(*key), name);
    }
    EXPECT_EQ(qt_key_name({row.key, row.keypad, 0}), row.name) << "key 0x" << std::hex << row.key;
  }
}

TEST(QtKeys, keypad_and_sides_pick_the_key) {
  const auto shift_right = platform::physical_key_from_name("ShiftRight")->keysym;
  const auto super_right = platform::physical_key_from_name("SuperRight")->keysym;
  const struct {
    QtKey key;
    std::optional<std::string_view> name;
  } cases[] = {
      {{Qt::Key_7, true}, "Numpad7"},
      {{Qt::Key_Up, true}, "ArrowUp"},  // Num Lock off
      {{Qt::Key_Enter}, "NumpadEnter"},
      {{Qt::Key_Shift, false, shift_right}, "ShiftRight"},
      {{Qt::Key_Shift, false, super_right}, "ShiftLeft"},
      {{Qt::Key_Meta, false, super_right}, "SuperRight"},
      {{Qt::Key_F24}, "F24"},
      {{Qt::Key_Plus}, std::nullopt},  // a shifted symbol
      {{Qt::Key_VolumeUp}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(qt_key_name(c.key), c.name) << "key 0x" << std::hex << c.key.key;
  }
}

}  // namespace
}  // namespace app::core
