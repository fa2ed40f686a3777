#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shared/common_kox/json/json.h"
#include "shared/persistent_store/persistent_store.h"
#include "shared/test_support/temp_folder.h"
#include "xr_stage/data/hand_tracking_settings.h"

namespace json = common_kox::json;
using xr_stage::data::HandTrackingSettings;

namespace {

constexpr std::string_view kDefaultFile = R"({
  "enabled": true,
  "detector_conf": 0.65,
  "min_landmark_score": 0.65,
  "brightness_scale": 1.0,
  "brightness_bias": 0.0,
  "max_detections": 2,
  "thumbs_up_recenter_enabled": true,
  "pinch_click_enabled": true,
  "victory_scroll_enabled": true,
  "victory_scroll_sensitivity": 1.0,
  "pointer_hover_enabled": true
})";

TEST(HandTrackingSettings, default_file_is_byte_exact) {
  EXPECT_EQ(json::to_json(HandTrackingSettings{}, json::Style::Pretty), kDefaultFile);
  auto back = json::from_json<HandTrackingSettings>(kDefaultFile);
  ASSERT_TRUE(back) << back.error().text;
  EXPECT_EQ(*back, HandTrackingSettings{});
}

TEST(HandTrackingSettings, missing_members_take_their_defaults) {
  HandTrackingSettings off;
  off.enabled = false;
  HandTrackingSettings none;
  none.max_detections = 0;
  struct Case {
    const char* text;
    HandTrackingSettings expected;
  };
  const Case cases[] = {
      {"{}", HandTrackingSettings{}},
      {"[]", HandTrackingSettings{}},
      {"[false]", off},
      {R"({"enabled":false,"extra":3})", off},
      // Zero stays zero in the record; the detector alone reads it as one.
      {R"({"max_detections":0})", none},
  };
  for (const auto& c : cases) {
    auto read = json::from_json<HandTrackingSettings>(c.text);
    ASSERT_TRUE(read) << c.text << ": " << read.error().text;
    EXPECT_EQ(*read, c.expected) << c.text;
  }
  EXPECT_EQ(json::to_json(none).find(R"("max_detections":0)") != std::string::npos, true);
}

TEST(HandTrackingSettings, reading_rules) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {R"({"max_detections":1.5})", "invalid type: floating point `1.5`, expected u64"},
      {R"({"max_detections":-1})", "invalid value: integer `-1`, expected u64"},
      {R"({"enabled":true,"enabled":false})", "duplicate field `enabled` at line 1 column 26"},
      {R"({"brightness_scale":null})", "invalid type: null, expected f32"},
      {R"({"detector_conf":"high"})", "invalid type: string \"high\", expected f64"},
      {"[true,0.65,0.65,1.0,0.0,2,true,true,true,1.0,true,1]", "trailing characters"},
      {"true", "invalid type: boolean `true`, expected struct HandTrackingSettings"},
  };
  for (const auto& c : cases) {
    auto read = json::from_json<HandTrackingSettings>(c.text);
    ASSERT_FALSE(read) << c.text;
    EXPECT_EQ(read.error().text.rfind(c.error, 0), 0u) << c.text << ": " << read.error().text;
  }
}

TEST(HandTrackingSettings, non_finite_value_is_not_written_to_a_file) {
  HandTrackingSettings s;
  s.victory_scroll_sensitivity = std::numeric_limits<float>::infinity();
  EXPECT_FALSE(json::to_json_checked(s, json::Style::Pretty));
}

// A tracked hand reduced to the outcomes of its landmark checks and pose tests.
struct FakeHand {
  int id = 0;
  bool fist = false;
  bool pinch = false;
  bool three_tips = false;
  bool victory = false;
  bool landmarks = true;
  bool index_tip = true;
};

struct FakePoses {
  bool has_landmarks(const FakeHand& h) const { return h.landmarks; }
  bool has_index_fingertip(const FakeHand& h) const { return h.index_tip; }
  bool closed_fist(const FakeHand& h) const { return h.fist; }
  bool pinch(const FakeHand& h) const { return h.pinch; }
  bool three_tips(const FakeHand& h) const { return h.three_tips; }
  bool victory(const FakeHand& h) const { return h.victory; }
};

class NextPointerHandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = temp_.path();
    std::filesystem::remove_all(dir_);
  }

  persistent_store::Persistent<HandTrackingSettings> settings(bool pinch_click, bool victory) {
    HandTrackingSettings s;
    s.pinch_click_enabled = pinch_click;
    s.victory_scroll_enabled = victory;
    // A file of its own per choice, so that no earlier choice is read back.
    return persistent_store::init_persistent(
        dir_, "hands_" + std::to_string(pinch_click) + std::to_string(victory), s);
  }
  // The ids of the hands returned by successive calls until none is left.
  std::vector<int> picks(const std::vector<FakeHand>& hands,
                         const persistent_store::Persistent<HandTrackingSettings>& s) {
    std::vector<int> out;
    auto position = hands.begin();
    while (const FakeHand* h =
               xr_stage::data::next_pointer_hand(position, hands.end(), s, FakePoses{})) {
      out.push_back(h->id);
    }
    EXPECT_EQ(position, hands.end());
    return out;
  }

  test_support::TempFolder temp_;
  std::filesystem::path dir_;
};

TEST_F(NextPointerHandTest, fists_and_hands_without_an_index_fingertip_never_point) {
  const std::vector<FakeHand> hands = {
      {.id = 1, .fist = true},       {.id = 2, .landmarks = false, .index_tip = false},
      {.id = 3, .index_tip = false}, {.id = 4, .pinch = true},
      {.id = 5, .victory = true},    {.id = 6},
  };
  // With both gesture switches off, whatever gesture a pointing hand makes, it points.
  EXPECT_EQ(picks(hands, settings(false, false)), (std::vector<int>{4, 5, 6}));
  EXPECT_EQ(picks({}, settings(false, false)), std::vector<int>{});
}

TEST_F(NextPointerHandTest, gesture_switches_pass_over_clicking_and_scrolling_hands) {
  const std::vector<FakeHand> hands = {
      {.id = 1, .pinch = true},
      {.id = 2, .three_tips = true},
      {.id = 3, .victory = true},
      {.id = 4},
  };
  EXPECT_EQ(picks(hands, settings(true, true)), std::vector<int>{4});
  EXPECT_EQ(picks(hands, settings(true, false)), (std::vector<int>{3, 4}));
  EXPECT_EQ(picks(hands, settings(false, true)), (std::vector<int>{1, 2, 4}));

  // One call over a list whose hands are all passed over ends at the list's end.
  const std::vector<FakeHand> none = {{.id = 1, .fist = true}, {.id = 2, .pinch = true}};
  auto s = settings(true, true);
  auto position = none.begin();
  EXPECT_EQ(xr_stage::data::next_pointer_hand(position, none.end(), s, FakePoses{}), nullptr);
  EXPECT_EQ(position, none.end());
}

}  // namespace
