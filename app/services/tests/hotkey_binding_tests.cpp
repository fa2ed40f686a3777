// The stored form of a key binding, current and older, and what makes two bindings the same
// combination.
#include "app/services/hotkey_binding.h"

#include <gtest/gtest.h>

#include "platform/keyboard_keys.h"

namespace app::services {
namespace {

using M = HotkeyModifier;

std::uint32_t usage(std::string_view name) { return platform::physical_key_from_name(name)->usage; }

TEST(KeyBindingStore, the_current_form_is_written_in_its_key_order_and_read_back) {
  const KeyBinding ctrl_alt_k{"b9e1c3a4-0000-4000-8000-000000000001", usage("KeyK"),
                              std::vector{M::control, M::alt}, HotkeyScope::system};
  EXPECT_EQ(toStoredHotkey(ctrl_alt_k).toJson(),
            R"({"identifier":"b9e1c3a4-0000-4000-8000-000000000001","key":{"usageCode":458766},)"
            R"("modifiers":["control","alt"],"scope":"system"})");
  const KeyBinding no_list{"id", usage("F5"), std::nullopt, HotkeyScope::inapp};
  EXPECT_EQ(toStoredHotkey(no_list).toJson(),
            R"({"identifier":"id","key":{"usageCode":458814},"modifiers":null,"scope":"inapp"})");
  for (const auto& binding : {ctrl_alt_k, no_list}) {
    EXPECT_EQ(readKeyBinding(toStoredHotkey(binding).toJson().toStdString()), binding);
  }
}

TEST(KeyBindingStore, stored_values_are_read_by_their_rules) {
  struct Case {
    const char* json;
    std::uint32_t usage;
    std::optional<std::vector<M>> modifiers;
    HotkeyScope scope;
  };
  const Case cases[] = {
      // The older form names the key; absent modifiers are an empty list.
      {R"({"keyCode":"KeyK","identifier":"a","modifiers":["shift"],"scope":"system"})",
       usage("KeyK"), std::vector{M::shift}, HotkeyScope::system},
      {R"({"keyCode":"Digit3","identifier":"a","scope":"inapp"})", usage("Digit3"),
       std::vector<M>{}, HotkeyScope::inapp},
      // A known logical key wins over the physical one; an unknown one falls back to it.
      {R"({"identifier":"a","key":{"keyId":75,"usageCode":458756},"modifiers":null})",
       usage("KeyK"), std::nullopt, HotkeyScope::system},
      {R"({"identifier":"a","key":{"keyId":99999999999,"usageCode":458756},"modifiers":[]})",
       usage("KeyA"), std::vector<M>{}, HotkeyScope::system},
      {R"({"identifier":"a","key":{"usageCode":458976},"modifiers":["meta","fn","capsLock"]})",
       usage("ControlLeft"), std::vector{M::meta, M::fn, M::capsLock}, HotkeyScope::system},
  };
  for (const auto& c : cases) {
    const auto binding = readKeyBinding(c.json);
    ASSERT_TRUE(binding) << c.json << ": " << binding.error().text.toStdString();
    EXPECT_EQ(binding->identifier, "a");
    EXPECT_EQ(binding->usage, c.usage) << c.json;
    EXPECT_EQ(binding->modifiers, c.modifiers) << c.json;
    EXPECT_EQ(binding->scope, c.scope) << c.json;
  }
}

TEST(KeyBindingStore, a_value_naming_no_known_key_or_not_an_object_fails) {
  for (const char* json : {R"({"keyCode":"NoSuchKey","identifier":"a"})",
                           R"({"identifier":"a","key":{"keyId":1,"usageCode":1}})",
                           R"({"identifier":"a","key":{}})", R"({"identifier":"a"})"}) {
    const auto binding = readKeyBinding(json);
    ASSERT_FALSE(binding) << json;
    EXPECT_EQ(binding.error().kind, HotkeyReadError::Kind::InvalidKeyboardKey) << json;
    EXPECT_EQ(binding.error().text, "Invalid keyboard key");
  }
  for (const char* json : {"", "not json", "[1]", R"({"keyCode":"KeyA"})",
                           R"({"identifier":"a","key":{"usageCode":458756},"modifiers":["hyper"]})",
                           R"({"identifier":"a","key":{"usageCode":458756},"scope":"global"})"}) {
    EXPECT_FALSE(readKeyBinding(json)) << json;
  }
}

TEST(KeyBinding, the_same_combination_is_the_same_key_with_the_same_set_of_modifiers) {
  const auto k = usage("KeyK");
  const auto binding = [](std::uint32_t key, std::optional<std::vector<M>> modifiers) {
    return KeyBinding{"x", key, std::move(modifiers), HotkeyScope::system};
  };
  EXPECT_TRUE(binding(k, std::vector{M::control, M::alt})
                  .sameCombination(binding(k, std::vector{M::alt, M::control})));
  EXPECT_TRUE(binding(k, std::nullopt).sameCombination(binding(k, std::vector<M>{})));
  EXPECT_FALSE(binding(k, std::vector{M::control, M::alt})
                   .sameCombination(binding(usage("KeyJ"), std::vector{M::control, M::alt})));
  EXPECT_FALSE(binding(k, std::vector{M::control})
                   .sameCombination(binding(k, std::vector{M::control, M::shift})));
}

TEST(KeyBinding, display_text_and_new_identifiers) {
  const auto made = KeyBinding::make(usage("KeyK"), {M::control, M::alt});
  EXPECT_EQ(made.displayText(), "Control + Alt + K");
  EXPECT_EQ(KeyBinding::make(usage("F12"), {}).displayText(), "F12");
  EXPECT_EQ(made.identifier.size(), 36);
  EXPECT_EQ(made.identifier[14], QLatin1Char('4'));  // a version 4 UUID
  EXPECT_NE(made.identifier, KeyBinding::make(usage("KeyK"), {}).identifier);
  EXPECT_EQ(made.scope, HotkeyScope::system);
}

}  // namespace
}  // namespace app::services
