#include <string>

#include <gtest/gtest.h>

#include "shared/common_kox/json/json.h"
#include "xr_stage/data/input_json.h"

namespace json = common_kox::json;
using engine::input::KeyCode;
using engine::input::MouseButton;
using engine::input::NativeKeyCode;

namespace {

TEST(KeyCodeJson, every_named_key_round_trips_by_its_name) {
  const auto& names = engine::input::key_code_names();
  ASSERT_EQ(names.size(), 195u);
  EXPECT_EQ(names.front(), "Unidentified");
  EXPECT_EQ(names[1], "Backquote");
  EXPECT_EQ(names.back(), "F35");
  for (std::size_t i = 1; i < names.size(); ++i) {
    const auto code = static_cast<KeyCode::Code>(i);
    const auto text = json::to_json(KeyCode(code));
    EXPECT_EQ(text, "\"" + std::string(names[i]) + "\"");
    auto back = json::from_json<KeyCode>(text);
    ASSERT_TRUE(back) << back.error().text;
    EXPECT_EQ(*back, KeyCode(code));
    EXPECT_EQ(engine::input::key_code_from_name(names[i]), code);
  }
  EXPECT_EQ(engine::input::key_code_from_name("keyw"), std::nullopt);
}

TEST(KeyCodeJson, unidentified_keys_keep_their_native_code) {
  struct Case {
    KeyCode key;
    const char* text;
  };
  const Case cases[] = {
      {KeyCode::unidentified({}), R"({"Unidentified":"Unidentified"})"},
      {KeyCode::unidentified(NativeKeyCode::windows(13)), R"({"Unidentified":{"Windows":13}})"},
      {KeyCode::unidentified(NativeKeyCode::macos(65535)), R"({"Unidentified":{"MacOS":65535}})"},
      {KeyCode::unidentified(NativeKeyCode::android(70000)),
       R"({"Unidentified":{"Android":70000}})"},
      {KeyCode::unidentified(NativeKeyCode::xkb(4294967295u)),
       R"({"Unidentified":{"Xkb":4294967295}})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(json::to_json(c.key), c.text);
    auto back = json::from_json<KeyCode>(c.text);
    ASSERT_TRUE(back) << back.error().text;
    EXPECT_EQ(*back, c.key);
  }
  // Keys of one name differ by their native code.
  EXPECT_NE(KeyCode::unidentified(NativeKeyCode::windows(13)),
            KeyCode::unidentified(NativeKeyCode::xkb(13)));
}

TEST(KeyCodeJson, reading_rules) {
  struct Case {
    const char* text;
    const char* error;  // empty: reads
  };
  const Case cases[] = {
      {R"({"KeyW":null})", ""},
      {R"("keyw")", "unknown variant `keyw`, expected one of `Unidentified`, `Backquote`, "},
      {R"("Unidentified")", "invalid type: unit variant, expected newtype variant at line 1"},
      {R"({"Unidentified":{"Windows":65536}})",
       "invalid value: integer `65536`, expected u16 at line 1 column 32"},
      {R"({"Unidentified":{"Linux":3}})",
       "unknown variant `Linux`, expected one of `Unidentified`, `Android`, `MacOS`, `Windows`, "
       "`Xkb` at line 1 column 25"},
      {R"({"KeyW":null,"KeyA":null})", "expected value at line 1 column 13"},
      {"5", "expected value at line 1 column 1"},
  };
  for (const auto& c : cases) {
    auto read = json::from_json<KeyCode>(c.text);
    if (std::string(c.error).empty()) {
      EXPECT_TRUE(read) << c.text << ": " << read.error().text;
    } else {
      ASSERT_FALSE(read) << c.text;
      EXPECT_EQ(read.error().text.rfind(c.error, 0), 0u) << c.text << ": " << read.error().text;
    }
  }
}

TEST(MouseButtonJson, named_buttons_and_other_numbers) {
  struct Case {
    MouseButton button;
    const char* text;
  };
  const Case cases[] = {
      {MouseButton::Left, R"("Left")"},       {MouseButton::Right, R"("Right")"},
      {MouseButton::Middle, R"("Middle")"},   {MouseButton::Back, R"("Back")"},
      {MouseButton::Forward, R"("Forward")"}, {MouseButton::other(8), R"({"Other":8})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(json::to_json(c.button), c.text);
    auto back = json::from_json<MouseButton>(c.text);
    ASSERT_TRUE(back) << back.error().text;
    EXPECT_EQ(*back, c.button);
  }
  auto big = json::from_json<MouseButton>(R"({"Other":65536})");
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error().text.rfind("invalid value: integer `65536`, expected u16", 0), 0u);
  auto bare = json::from_json<MouseButton>(R"("Other")");
  ASSERT_FALSE(bare);
  EXPECT_EQ(bare.error().text.rfind("invalid type: unit variant, expected newtype variant", 0), 0u);
}

}  // namespace
