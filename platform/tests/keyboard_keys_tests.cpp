#include "platform/keyboard_keys.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(KeyboardKeys, every_vocabulary_finds_the_same_key) {
  struct Case {
    std::uint32_t usage;
    std::uint16_t evdev;
    std::uint32_t keysym;
    std::string_view name;
    std::string_view xkb;
  };
  const Case cases[] = {
      {0x00070004, 30, 0x61, "KeyA", "AC01"},
      {0x00070028, 28, 0xff0d, "Enter", "RTRN"},
      {0x00070058, 96, 0xff8d, "NumpadEnter", "KPEN"},
      {0x000700E7, 126, 0xffec, "SuperRight", "RWIN"},
      {0x00070087, 89, 0, "IntlRo", "AB11"},  // typed as nothing of its own
  };
  for (const Case& c : cases) {
    const auto by_usage = physical_key_from_usage(c.usage);
    ASSERT_TRUE(by_usage) << c.name;
    EXPECT_EQ(by_usage->evdev, c.evdev) << c.name;
    EXPECT_EQ(by_usage->keysym, c.keysym) << c.name;
    EXPECT_EQ(by_usage->name, c.name);
    EXPECT_EQ(by_usage->xkb, c.xkb) << c.name;
    EXPECT_EQ(physical_key_from_evdev(c.evdev)->usage, c.usage) << c.name;
    EXPECT_EQ(physical_key_from_name(c.name)->usage, c.usage) << c.name;
    EXPECT_EQ(physical_key_from_xkb(c.xkb)->usage, c.usage) << c.name;
  }
  EXPECT_EQ(physical_key_from_xkb("LMTA")->name, "SuperLeft");
  EXPECT_EQ(physical_key_from_xkb("AC12")->name, "Backslash");
  EXPECT_FALSE(physical_key_from_xkb("NOPE"));
  EXPECT_FALSE(physical_key_from_name("keya"));
  EXPECT_FALSE(physical_key_from_usage(0));
  EXPECT_FALSE(physical_key_from_evdev(0));
  EXPECT_FALSE(physical_key_from_name(""));
  EXPECT_FALSE(physical_key_from_xkb(""));
}

TEST(KeyboardKeys, codes_name_one_key_each_and_keys_without_a_usage_stay_out_of_reach) {
  std::set<std::uint32_t> usages;
  std::set<std::uint16_t> evdevs;
  std::set<std::string_view> names;
  for (const PhysicalKey& key : physical_keys()) {
    EXPECT_TRUE(names.insert(key.name).second) << key.name;
    if (key.usage == 0) {
      EXPECT_EQ(key.evdev, 0) << key.name;
      continue;
    }
    EXPECT_TRUE(usages.insert(key.usage).second) << key.name;
    EXPECT_TRUE(evdevs.insert(key.evdev).second) << key.name;
  }
  // Known by name and keysym for typing, but no hotkey or web panel can take it.
  const auto lang3 = physical_key_from_name("Lang3");
  ASSERT_TRUE(lang3);
  EXPECT_EQ(lang3->keysym, 0xff26u);
  EXPECT_EQ(lang3->usage, 0u);
}

}  // namespace
}  // namespace platform
