#include "native_core/api/services/vigem_service.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_gamepad_bus.h"

namespace native_core::api::services {
namespace {

using Kind = platform::ErrorKind;

class VigemServiceTest : public ::testing::Test {
 protected:
  std::shared_ptr<platform::FakeGamepadBus> bus_ = std::make_shared<platform::FakeGamepadBus>();
  VigemService service_{bus_};
};

TEST_F(VigemServiceTest, reports_reach_the_pad_unchanged) {
  EXPECT_EQ(service_.update_gamepad({}).error().text,
            "ViGEm not connected; call connect_xbox360 first");
  ASSERT_TRUE(service_.connect_xbox360());
  EXPECT_TRUE(service_.is_connected());
  const models::VigemXboxGamepadState pressed{0x1001, 255, 7, -32768, 32767, 1, -1};
  ASSERT_TRUE(service_.update_gamepad(pressed));
  ASSERT_TRUE(service_.update_gamepad({}));  // neutral: nothing pressed, sticks centred

  const auto pads = bus_->pads();
  ASSERT_EQ(pads.size(), 1u);
  EXPECT_EQ(pads[0].vendor_id, 0x045E);
  EXPECT_EQ(pads[0].product_id, 0x028E);
  EXPECT_TRUE(pads[0].ready);
  ASSERT_EQ(pads[0].reports.size(), 2u);
  EXPECT_EQ(pads[0].reports[0], (platform::Xbox360Report{0x1001, 255, 7, -32768, 32767, 1, -1}));
  EXPECT_EQ(pads[0].reports[1], platform::Xbox360Report{});
}

TEST_F(VigemServiceTest, a_second_connect_keeps_the_first_pad) {
  ASSERT_TRUE(service_.connect_xbox360());
  ASSERT_TRUE(service_.connect_xbox360());
  EXPECT_EQ(bus_->pads().size(), 1u);
}

TEST_F(VigemServiceTest, disconnect_unplugs_and_a_new_connect_plugs_a_fresh_pad) {
  ASSERT_TRUE(service_.disconnect());  // nothing to unplug
  ASSERT_TRUE(service_.connect_xbox360());
  ASSERT_TRUE(service_.disconnect());
  EXPECT_FALSE(service_.is_connected());
  EXPECT_EQ(bus_->open_connections(), 0);
  EXPECT_EQ(service_.update_gamepad({}).error().text,
            "ViGEm not connected; call connect_xbox360 first");
  ASSERT_TRUE(service_.connect_xbox360());
  const auto pads = bus_->pads();
  ASSERT_EQ(pads.size(), 2u);
  EXPECT_FALSE(pads[0].plugged_in);
  EXPECT_TRUE(pads[1].plugged_in);
}

TEST_F(VigemServiceTest, each_failing_step_has_its_text_and_leaves_no_pad) {
  struct Case {
    void (platform::FakeGamepadBus::*fail)(std::optional<platform::Error>);
    platform::Error error;
    std::string expected;
  };
  const Case cases[] = {
      {&platform::FakeGamepadBus::fail_connect,
       {Kind::NotFound, "bus not found"},
       "ViGEm connect failed: bus not found"},
      {&platform::FakeGamepadBus::fail_plug_in,
       {Kind::Busy, "no free slot"},
       "ViGEm plugin failed: no free slot"},
      {&platform::FakeGamepadBus::fail_wait_ready,
       {Kind::Timeout, "target not ready"},
       "ViGEm wait_ready failed: target not ready"},
  };
  for (const auto& c : cases) {
    auto bus = std::make_shared<platform::FakeGamepadBus>();
    VigemService service(bus);
    ((*bus).*c.fail)(c.error);
    const auto connected = service.connect_xbox360();
    ASSERT_FALSE(connected) << c.expected;
    EXPECT_EQ(connected.error().kind, c.error.kind) << c.expected;  // the bus's kind passes on
    EXPECT_EQ(connected.error().text, c.expected);
    EXPECT_FALSE(service.is_connected());
    EXPECT_EQ(bus->open_connections(), 0) << c.expected;
    for (const auto& pad : bus->pads()) EXPECT_FALSE(pad.plugged_in) << c.expected;
  }
}

TEST_F(VigemServiceTest, failed_updates_and_unplugs_are_reported) {
  ASSERT_TRUE(service_.connect_xbox360());
  bus_->fail_submit(platform::Error{Kind::Failed, "system error: Input/output error (5)"});
  EXPECT_EQ(service_.update_gamepad({}).error().text,
            "ViGEm update failed: system error: Input/output error (5)");
  EXPECT_TRUE(service_.is_connected());  // a failed report keeps the pad

  bus_->fail_unplug(platform::Error{Kind::NotFound, "not plugged in"});
  EXPECT_EQ(service_.disconnect().error().text, "ViGEm unplug failed: not plugged in");
  EXPECT_FALSE(service_.is_connected());
}

}  // namespace
}  // namespace native_core::api::services
