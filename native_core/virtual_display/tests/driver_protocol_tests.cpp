// The driver's bytes: framing, the record encoding, the checks of a new monitor, and what a
// driver may send that the client bounds.

#include "native_core/virtual_display/driver_protocol.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "native_core/virtual_display/edid.h"

namespace native_core::virtual_display {
namespace {

DriverMonitor monitor(std::uint32_t id, std::vector<DriverMode> modes = {{1920, 1080, {60}}}) {
  return DriverMonitor{id, "Virtual Display", true, std::move(modes)};
}

TEST(DriverProtocol, a_full_list_is_compact_json_ended_by_0x04) {
  EXPECT_EQ(encode_notify({monitor(2, {{1920, 1080, {24, 30, 60, 144, 240}}})}),
            R"({"Notify":[{"id":2,"name":"Virtual Display","enabled":true,"modes":[{"width":1920,)"
            R"("height":1080,"refresh_rates":[24,30,60,144,240]}]}]})"
            "\x04");
  EXPECT_EQ(encode_state_request(), std::string("\"State\"\x04"));
  DriverMonitor unnamed{7, std::nullopt, false, {}};
  EXPECT_EQ(encode_notify({unnamed}),
            std::string(R"({"Notify":[{"id":7,"name":null,"enabled":false,"modes":[]}]})"
                        "\x04"));
}

TEST(DriverProtocol, driver_messages_decode_as_reply_or_event_and_others_are_ignored) {
  std::string state = encode_state({monitor(3), {4, std::nullopt, false, {}}});
  state.pop_back();
  auto reply = decode_driver_message(state);
  ASSERT_TRUE(reply && std::holds_alternative<StateReply>(*reply));
  EXPECT_EQ(std::get<StateReply>(*reply).monitors,
            (std::vector<DriverMonitor>{monitor(3), {4, std::nullopt, false, {}}}));

  std::string changed = encode_changed({});
  changed.pop_back();
  auto event = decode_driver_message(changed);
  ASSERT_TRUE(event && std::holds_alternative<ChangedEvent>(*event));

  for (const char* other : {"", "{", "\"State\"", R"({"Notify":[]})", R"({"State":{}})",
                            R"({"State":[{"id":-1,"name":null,"enabled":true,"modes":[]}]})",
                            R"({"State":[{"id":1,"name":3,"enabled":true,"modes":[]}]})",
                            R"({"State":[],"Changed":[]})"}) {
    EXPECT_FALSE(decode_driver_message(other)) << other;
  }
}

TEST(DriverProtocol, a_state_is_cut_to_its_bounds_and_repeated_ids_are_dropped) {
  std::vector<DriverMonitor> many;
  for (std::uint32_t id = 0; id < DriverBounds::kMonitors + 10; ++id) many.push_back(monitor(id));
  many.insert(many.begin() + 1, monitor(0, {{800, 600, {60}}}));
  DriverMode wide{640, 480, {}};
  for (std::uint32_t r = 0; r < 100; ++r) wide.refresh_rates.push_back(r);
  many[0].modes = std::vector<DriverMode>(DriverBounds::kModes + 5, wide);
  std::string text = encode_state(many);
  text.pop_back();

  auto decoded = std::get<StateReply>(*decode_driver_message(text)).monitors;
  ASSERT_EQ(decoded.size(), DriverBounds::kMonitors);
  EXPECT_EQ(decoded[1].id, 1u) << "the second monitor 0 is dropped";
  EXPECT_EQ(decoded[0].modes.size(), DriverBounds::kModes);
  EXPECT_EQ(decoded[0].modes[0].refresh_rates.size(), DriverBounds::kRates);
}

TEST(DriverProtocol, a_new_monitor_is_checked_against_the_list_and_itself) {
  const std::vector<DriverMonitor> list{monitor(2)};
  struct Case {
    DriverMonitor added;
    std::optional<std::string> problem;
  };
  const Case cases[] = {
      {monitor(3), std::nullopt},
      {DriverMonitor{3, "Virtual Display", true, {}}, std::nullopt},
      {monitor(2), "Duplicate monitor with ID 2"},
      {monitor(5, {{1920, 1080, {60}}, {1280, 720, {60}}, {1920, 1080, {30}}}),
       "Duplicate mode 1920x1080 on monitor 5"},
      {monitor(6, {{1280, 720, {60, 30, 60}}}),
       "Duplicate refresh rate 60 on mode 1280x720 on monitor 6"},
      // The mode check of a mode comes before the rate check of that mode.
      {monitor(7, {{800, 600, {60, 60}}, {800, 600, {50}}}), "Duplicate mode 800x600 on monitor 7"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(check_new_monitor(list, c.added), c.problem) << c.added.id;
  }
  DriverMonitor same_name = monitor(9);
  EXPECT_EQ(check_new_monitor(list, same_name), std::nullopt) << "names may repeat";
}

TEST(DriverProtocol, frames_are_cut_at_0x04_and_the_tail_is_kept) {
  FrameSplitter frames;
  ASSERT_TRUE(frames.append("\"A\"\x04\"B"));
  EXPECT_EQ(frames.next(), "\"A\"");
  EXPECT_EQ(frames.next(), std::nullopt);
  ASSERT_TRUE(frames.append("\"\x04\x04"));
  EXPECT_EQ(frames.next(), "\"B\"");
  EXPECT_EQ(frames.next(), "") << "an empty piece is still a piece";
  EXPECT_EQ(frames.next(), std::nullopt);

  FrameSplitter endless;
  EXPECT_TRUE(endless.append(std::string(DriverBounds::kMessageBytes, 'x')));
  EXPECT_FALSE(endless.append("y")) << "a message past the bound without its end";
}

TEST(VirtualMonitorEdid, the_serial_is_read_little_endian_and_only_ours_count) {
  auto edid = make_virtual_monitor_edid(0x01020304, "Desk");
  ASSERT_EQ(edid.size(), kEdidBlockBytes);
  EXPECT_EQ(edid[12], 0x04);
  EXPECT_EQ(edid[15], 0x01);
  unsigned sum = 0;
  for (auto byte : edid) sum += byte;
  EXPECT_EQ(sum % 256, 0u) << "the checksum";
  EXPECT_EQ(virtual_monitor_serial(edid), 0x01020304u);

  std::vector<std::uint8_t> physical = edid;
  physical[8] = 0x10;  // another maker, the same serial
  EXPECT_EQ(edid_serial(physical), 0x01020304u);
  EXPECT_EQ(virtual_monitor_serial(physical), std::nullopt);

  std::vector<std::uint8_t> short_block(edid.begin(), edid.begin() + 15);
  EXPECT_EQ(edid_serial(short_block), std::nullopt);
  EXPECT_EQ(virtual_monitor_serial(short_block), std::nullopt);
  EXPECT_EQ(virtual_monitor_serial(std::vector<std::uint8_t>(edid.begin(), edid.begin() + 16)),
            0x01020304u);
}

}  // namespace
}  // namespace native_core::virtual_display
