#include "xr_stage/data/glass_setting_apply_gate.h"

#include <gtest/gtest.h>

namespace xr_stage::data {
namespace {

namespace gs = ar_driver_utils::glass_setting;
using ar_driver_utils::DisplayMode;
using ar_driver_utils::GlassSetting;
using ar_driver_utils::GlassSettingKind;
using ar_driver_utils::NativeDisplaySize;

TEST(GlassSettingApplyGate, a_burst_of_requests_leaves_once_with_the_last_value_after_quiet) {
  GlassSettingApplyGate gate;
  gate.request(gs::Brightness{3}, 0.00);
  gate.request(gs::Brightness{4}, 0.05);
  gate.request(gs::Brightness{5}, 0.10);
  for (double t : {0.10, 0.15, 0.21}) EXPECT_FALSE(gate.take_due(t)) << t;
  EXPECT_EQ(gate.take_due(0.221), GlassSetting{gs::Brightness{5}});
  EXPECT_FALSE(gate.take_due(0.40));
  EXPECT_DOUBLE_EQ(gate.next_send_at(), 0.221 + 0.1);
}

TEST(GlassSettingApplyGate, values_the_glasses_hold_are_not_sent_again) {
  GlassSettingApplyGate gate;
  gate.record(gs::Volume{7});
  gate.request(gs::Volume{7}, 0.0);
  EXPECT_TRUE(gate.pending().empty());
  EXPECT_FALSE(gate.take_due(1.0));

  // A different value pending, then the held one requested: the abandoned value is never sent
  // and the spacing is not moved.
  gate.request(gs::Volume{9}, 1.0);
  gate.request(gs::Volume{7}, 1.05);
  EXPECT_FALSE(gate.take_due(2.0));
  EXPECT_TRUE(gate.pending().empty());
  EXPECT_EQ(gate.next_send_at(), 0.0);
}

TEST(GlassSettingApplyGate, due_kinds_leave_one_per_call_at_least_a_tenth_apart) {
  GlassSettingApplyGate gate;
  gate.request(gs::Brightness{2}, 0.0);
  gate.request(gs::ElectrochromicFilm{1}, 0.0);
  const auto first = gate.take_due(0.2);
  ASSERT_TRUE(first);
  EXPECT_FALSE(gate.take_due(0.25));
  const auto second = gate.take_due(0.31);
  ASSERT_TRUE(second);
  EXPECT_NE(*first, *second);
  EXPECT_FALSE(gate.take_due(0.5));
}

TEST(GlassSettingApplyGate, a_report_clears_only_a_matching_request) {
  GlassSettingApplyGate gate;
  gate.request(gs::Brightness{4}, 0.0);
  gate.record(gs::Brightness{4});
  EXPECT_FALSE(gate.has_pending(GlassSettingKind::Brightness));
  EXPECT_FALSE(gate.take_due(1.0));

  gate.request(gs::Brightness{6}, 1.0);
  gate.record(gs::Brightness{5});
  EXPECT_TRUE(gate.has_pending(GlassSettingKind::Brightness));
  EXPECT_EQ(gate.applied().at(GlassSettingKind::Brightness), GlassSetting{gs::Brightness{5}});
  EXPECT_EQ(gate.take_due(1.2), GlassSetting{gs::Brightness{6}});
}

TEST(GlassSettingApplyGate, display_size_and_mode_land_under_their_own_kinds) {
  GlassSettingApplyGate gate;
  gate.request(gs::NativeDisplaySize{NativeDisplaySize::Large}, 0.0);
  gate.request(gs::NativeDisplayMode{DisplayMode::Stereo}, 0.0);
  EXPECT_TRUE(gate.has_pending(GlassSettingKind::NativeDisplaySize));
  EXPECT_TRUE(gate.has_pending(GlassSettingKind::NativeDisplayMode));
  EXPECT_EQ(gate.pending().at(GlassSettingKind::NativeDisplaySize),
            GlassSetting{gs::NativeDisplaySize{NativeDisplaySize::Large}});
}

TEST(GlassSettingApplyGate, forgotten_values_are_sent_again) {
  // After a refused apply, or other glasses, the same request must reach the glasses.
  GlassSettingApplyGate gate;
  gate.request(gs::Brightness{3}, 0.0);
  ASSERT_TRUE(gate.take_due(0.2));
  gate.forget_applied(GlassSettingKind::Brightness);
  gate.request(gs::Brightness{3}, 1.0);
  EXPECT_EQ(gate.take_due(1.2), GlassSetting{gs::Brightness{3}});
  gate.forget_all_applied();
  gate.request(gs::Brightness{3}, 2.0);
  EXPECT_EQ(gate.take_due(2.2), GlassSetting{gs::Brightness{3}});
}

}  // namespace
}  // namespace xr_stage::data
