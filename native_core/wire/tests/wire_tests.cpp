// Byte-exact layouts of the bridge encoding, its decode failures and round trips of every
// bridged record.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include <fmt/format.h>

#include "native_core/wire/tables.h"

namespace {

using namespace native_core::wire;
namespace data = common_kox::data;
namespace adu = ar_driver_utils;
namespace ipc = ipc_messages;
namespace models = native_core::api::models;

std::string hex(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += fmt::format("{:02X}", c);
  }
  return out;
}

std::string unhex(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    out += static_cast<char>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16));
    i += 2;
  }
  return out;
}

template <class T>
std::string hex_of(const T& value) {
  return hex(to_bytes(value));
}

// The failure text of decoding `bytes` as T (empty when it decodes).
template <class T>
std::string failure_of(std::string_view bytes_hex) {
  auto decoded = from_bytes<T>(unhex(bytes_hex));
  return decoded ? std::string() : decoded.error();
}

data::RenderingWindow sample_window() {
  data::RenderingWindow w;
  w.id = 7;
  w.name = "DP-1";
  w.friendly_name = "Büro";
  w.x = -1920;
  w.y = 30;
  w.width = 1920;
  w.height = 1080;
  w.scale_factor = 1.25;
  w.window_type = data::rendering_window_type::WebApp{"https://example.org", "Example"};
  w.properties = {false, data::Resolution::Captured, data::Fps::F120};
  w.pipewire_node_id = 42;
  return w;
}

adu::data::GlassStatePersistent sample_state() {
  adu::data::GlassStatePersistent s;
  s.name = "XREAL Air 2";
  s.pause_3dof = true;
  s.yaw_sensitivity = 0.5f;
  s.invert_pitch = true;
  s.six_dof_sensitivity = 2.0f;
  s.axis_pairs = {{"yaw", "roll"}};
  s.has_completed_imu_onboarding = true;
  return s;
}

// ---- primitives and composites ----

struct ByteCase {
  const char* what;
  std::function<std::string()> encoded;
  const char* expected;
};

TEST(WireEncoding, values_have_their_documented_bytes) {
  const ByteCase cases[] = {
      {"u32 1920", [] { return hex_of(std::uint32_t{1920}); }, "80 07 00 00"},
      {"i32 -1", [] { return hex_of(std::int32_t{-1}); }, "FF FF FF FF"},
      {"u16", [] { return hex_of(std::uint16_t{0x3318}); }, "18 33"},
      {"i16 -32768", [] { return hex_of(std::int16_t{-32768}); }, "00 80"},
      {"u64", [] { return hex_of(std::uint64_t{1}); }, "01 00 00 00 00 00 00 00"},
      {"f32 1.0", [] { return hex_of(1.0f); }, "00 00 80 3F"},
      {"f64 -2.0", [] { return hex_of(-2.0); }, "00 00 00 00 00 00 00 C0"},
      {"bool", [] { return hex_of(true) + " " + hex_of(false); }, "01 00"},
      {"String abc", [] { return hex_of(std::string("abc")); }, "03 00 00 00 61 62 63"},
      {"empty String", [] { return hex_of(std::string()); }, "00 00 00 00"},
      {"absent Option", [] { return hex_of(std::optional<std::uint32_t>()); }, "00"},
      {"present Option", [] { return hex_of(std::optional<std::uint8_t>(9)); }, "01 09"},
      {"empty list", [] { return hex_of(std::vector<std::uint32_t>()); }, "00 00 00 00"},
      {"packed u32 list",
       [] {
         return hex_of(std::vector<std::uint32_t>{1, 2});
       },
       "02 00 00 00 01 00 00 00 02 00 00 00"},
      {"byte list", [] { return hex_of(std::vector<std::uint8_t>{0xAB}); }, "01 00 00 00 AB"},
      {"tuple", [] { return hex_of(std::pair<std::int32_t, std::int32_t>(2, 3)); },
       "02 00 00 00 03 00 00 00"},
      {"map entries",
       [] {
         return hex_of(std::map<std::uint32_t, bool>{{5, true}});
       },
       "01 00 00 00 05 00 00 00 01"},
      {"fixed array as a counted list",
       [] {
         return hex_of(std::array<std::uint8_t, 2>{1, 2});
       },
       "02 00 00 00 01 02"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.encoded(), c.expected) << c.what;
}

TEST(WireDecoding, non_zero_flag_bytes_read_as_true_or_present) {
  EXPECT_EQ(from_bytes<bool>(unhex("02")), true);
  EXPECT_EQ(from_bytes<std::optional<std::uint8_t>>(unhex("05 07")).value(),
            std::optional<std::uint8_t>(7));
  EXPECT_EQ(from_bytes<std::optional<std::uint8_t>>(unhex("00")).value(),
            std::optional<std::uint8_t>());
  EXPECT_EQ(from_bytes<std::string>(unhex("00 00 00 00")), std::string());
}

struct FailureCase {
  const char* what;
  std::function<std::string()> failure;
  const char* expected;  // the whole text, or its start when `prefix`
  bool prefix;
};

TEST(WireDecoding, malformed_messages_fail_with_their_texts) {
  const FailureCase cases[] = {
      {"u32 from three bytes", [] { return failure_of<std::uint32_t>("01 02 03"); },
       "failed to fill whole buffer", true},
      {"negative String length", [] { return failure_of<std::string>("FF FF FF FF"); },
       "capacity overflow", false},
      {"String longer than the message",
       [] { return failure_of<std::string>("05 00 00 00 61 62"); }, "failed to fill whole buffer",
       true},
      {"negative list count", [] { return failure_of<std::vector<std::string>>("FF FF FF FF"); },
       "capacity overflow", false},
      {"huge list count", [] { return failure_of<std::vector<std::uint32_t>>("FF FF FF 7F 01"); },
       "failed to fill whole buffer", true},
      {"ill-formed UTF-8", [] { return failure_of<std::string>("02 00 00 00 C3 28"); },
       "invalid utf-8 sequence of 1 bytes from index 0", false},
      {"UTF-8 cut short", [] { return failure_of<std::string>("02 00 00 00 41 E2"); },
       "incomplete utf-8 byte sequence from index 1", false},
      {"surrogate in UTF-8", [] { return failure_of<std::string>("03 00 00 00 ED A0 80"); },
       "invalid utf-8 sequence of 1 bytes from index 0", false},
      {"Fps 5", [] { return failure_of<data::Fps>("05 00 00 00"); },
       "internal error: entered unreachable code: Invalid variant for Fps: 5", false},
      {"Fps 7", [] { return failure_of<data::Fps>("07 00 00 00"); },
       "internal error: entered unreachable code: Invalid variant for Fps: 7", false},
      {"negative index", [] { return failure_of<data::Fps>("FF FF FF FF"); },
       "internal error: entered unreachable code: Invalid variant for Fps: -1", false},
      {"Resolution 7", [] { return failure_of<data::Resolution>("07 00 00 00"); },
       "internal error: entered unreachable code: Invalid variant for Resolution: 7", false},
      {"ServerMessage 19", [] { return failure_of<ipc::ServerMessage>("13 00 00 00"); },
       "not implemented: ", false},
      {"RenderingWindowType 3", [] { return failure_of<data::RenderingWindowType>("03 00 00 00"); },
       "not implemented: ", false},
      {"HotKeyAction 6 in a ServerMessage",
       [] { return failure_of<ipc::ServerMessage>("09 00 00 00 06 00 00 00"); },
       "internal error: entered unreachable code: Invalid variant for HotKeyAction: 6", false},
      {"GlassSettingKind 8 in ReadGlassSetting",
       [] { return failure_of<adu::FusionCommand>("08 00 00 00 08 00 00 00"); },
       "internal error: entered unreachable code: Invalid variant for GlassSettingKind: 8", false},
      {"DisplayMode 7 in a GlassSetting",
       [] { return failure_of<adu::GlassSetting>("02 00 00 00 07 00 00 00"); },
       "internal error: entered unreachable code: Invalid variant for DisplayMode: 7", false},
      {"NativeDofMode 3", [] { return failure_of<adu::GlassSetting>("04 00 00 00 03 00 00 00"); },
       "internal error: entered unreachable code: Invalid variant for NativeDofMode: 3", false},
      {"NativeDisplaySize 5",
       [] { return failure_of<adu::GlassSetting>("05 00 00 00 05 00 00 00"); },
       "internal error: entered unreachable code: Invalid variant for NativeDisplaySize: 5", false},
      {"GlassSetting 8", [] { return failure_of<adu::GlassSetting>("08 00 00 00"); },
       "not implemented: ", false},
      {"ArDeviceType 11", [] { return failure_of<adu::ArDeviceType>("0B 00 00 00"); },
       "not implemented: ", false},
      {"ImuFilterType 4", [] { return failure_of<adu::ImuFilterType>("04 00 00 00"); },
       "not implemented: ", false},
      {"ResetPose of six floats",
       [] {
         std::string six_floats = "05 00 00 00 01 06 00 00 00";
         for (int i = 0; i < 24; ++i) six_floats += " 00";
         return failure_of<adu::FusionCommand>(six_floats);
       },
       "Expected a Vec of length 7 but it was 6", false},
      {"resolution checked before the frame rate",
       [] { return failure_of<data::RenderingWindowProperties>("01 09 00 00 00 09 00 00 00"); },
       "internal error: entered unreachable code: Invalid variant for Resolution: 9", false},
      {"one byte left over", [] { return failure_of<std::uint32_t>("01 00 00 00 00"); },
       "assertion `left == right` failed: left: 5, right: 4", false},
  };
  for (const auto& c : cases) {
    const std::string text = c.failure();
    if (c.prefix) {
      EXPECT_EQ(text.substr(0, std::string_view(c.expected).size()), c.expected) << c.what;
    } else {
      EXPECT_EQ(text, c.expected) << c.what;
    }
  }
}

TEST(WireDecoding, reads_stay_inside_the_buffer_and_the_end_check_uses_the_declared_length) {
  // A float64 cut in the middle: the position moves to the buffer's end.
  const std::string bytes = unhex("00 00 00 00 00 00");
  WireReader cut(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), 6);
  double value = 0;
  EXPECT_FALSE(cut.read_fixed(value));
  EXPECT_EQ(cut.position(), 6u);
  EXPECT_FALSE(cut.read_fixed(value)) << "a failed reader stays failed";

  // The data ends one byte early but the buffer is larger: the read succeeds inside the buffer
  // and the end check fails.
  const std::string padded = unhex("01 00 00 00 00 00 00 00");
  WireReader early(reinterpret_cast<const std::uint8_t*>(padded.data()), padded.size(), 3);
  std::uint32_t n = 0;
  EXPECT_TRUE(early.read_fixed(n));
  EXPECT_FALSE(early.finish());
  EXPECT_EQ(early.failure(), "assertion `left == right` failed: left: 3, right: 4");

  // A call without arguments: accepted only with data length 0.
  WireReader empty(nullptr, 0, 0);
  EXPECT_TRUE(empty.finish());
  WireReader claims(nullptr, 0, 1);
  EXPECT_FALSE(claims.finish());
}

// ---- layouts of the bridged records ----

TEST(WireLayouts, enums_use_the_bridge_numbering) {
  using namespace adu::ar_device;
  EXPECT_EQ(hex_of(adu::ArDeviceType(Viture{})), "05 00 00 00");
  EXPECT_EQ(hex_of(adu::ArDeviceType(RayNeo{})), "07 00 00 00");
  EXPECT_EQ(hex_of(adu::ArDeviceType(VitureBle{})), "06 00 00 00");
  EXPECT_EQ(hex_of(adu::ArDeviceType(InAir{})), "08 00 00 00");
  EXPECT_TRUE(from_bytes<adu::ArDeviceType>(unhex("05 00 00 00"))->is<Viture>());
  EXPECT_TRUE(from_bytes<adu::ArDeviceType>(unhex("07 00 00 00"))->is<RayNeo>());

  const std::string remote = to_bytes(adu::ArDeviceType(Remote{"192.168.1.2:4242"}));
  EXPECT_EQ(hex(remote.substr(0, 8)), "0A 00 00 00 10 00 00 00");
  EXPECT_EQ(remote.size() - 4, 20u);

  using namespace adu::glass_setting;
  EXPECT_EQ(hex_of(adu::GlassSetting(NativeDisplayMode{adu::DisplayMode::Stereo})),
            "06 00 00 00 02 00 00 00");
  EXPECT_EQ(hex_of(adu::GlassSettingKind::NativeDisplayMode), "05 00 00 00");
  EXPECT_EQ(hex_of(adu::GlassSetting(Brightness{3})), "00 00 00 00 03");

  auto read = from_bytes<adu::FusionCommand>(unhex("08 00 00 00 05 00 00 00"));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(std::get<adu::fusion_command::ReadGlassSetting>(*read).kind,
            adu::GlassSettingKind::NativeDisplayMode);
  auto apply = from_bytes<adu::FusionCommand>(unhex("09 00 00 00 05 00 00 00 04 00 00 00"));
  ASSERT_TRUE(apply.has_value());
  const auto& setting = std::get<adu::fusion_command::ApplyGlassSetting>(*apply).setting;
  ASSERT_TRUE(setting.is<NativeDisplaySize>());
  EXPECT_EQ(std::get<NativeDisplaySize>(setting).size, adu::NativeDisplaySize::Ultra);
}

TEST(WireLayouts, records_and_variants_have_their_documented_bytes) {
  using namespace adu::fusion_command;
  EXPECT_EQ(hex_of(adu::FusionCommand(ResetPose{})), "05 00 00 00 00");
  const std::string pose =
      to_bytes(adu::FusionCommand(ResetPose{std::array<float, 7>{1, 0, 0, 0, 0, 0, 1}}));
  EXPECT_EQ(hex(pose.substr(0, 9)), "05 00 00 00 01 07 00 00 00");
  EXPECT_EQ(pose.size(), 9u + 28u);

  EXPECT_EQ(to_bytes(adu::ImuFilterType(adu::imu_filter::Madgwick{0.1})).size(), 12u);
  EXPECT_EQ(to_bytes(adu::ImuFilterType(adu::imu_filter::FusionAhrs{})).size(), 20u);

  data::RenderingWindow window;
  window.x = -1920;
  EXPECT_EQ(hex(to_bytes(window).substr(12, 4)), "80 F8 FF FF");
  // The default window, field by field.
  EXPECT_EQ(hex_of(data::RenderingWindow{}),
            "00 00 00 00 "                             // id
            "00 00 00 00 00 00 00 00 "                 // name, friendly_name
            "00 00 00 00 00 00 00 00 "                 // x, y
            "00 00 00 00 00 00 00 00 "                 // width, height
            "00 00 00 00 00 00 00 00 "                 // scale_factor 0.0
            "00 00 00 00 00 00 00 00 00 00 70 42 00 "  // Display 0.0, 60.0, false
            "01 02 00 00 00 01 00 00 00 "              // enabled, R1080p, F60
            "00");                                     // no pipewire node

  using namespace data::rendering_window_type;
  EXPECT_EQ(to_bytes(data::RenderingWindowType(PickedTarget{})).size(), 5u);
  EXPECT_EQ(to_bytes(data::RenderingWindowType(Display{})).size(), 13u);
  EXPECT_EQ(to_bytes(data::RenderingWindowType(WebApp{"u", "ti"})).size(), 4u + 5u + 6u);

  models::UsbDevice usb{0x3318, 0x0424, "", "", "", {}};
  EXPECT_EQ(hex_of(usb), "18 33 24 04 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");

  models::VigemXboxGamepadState pad{0x1000, 1, 2, -32768, 32767, 0, -1};
  EXPECT_EQ(hex_of(pad), "00 10 01 02 00 80 FF 7F 00 00 FF FF");

  EXPECT_EQ(hex_of(data::CliArgs{}), "00 00 00 00 00 00 00 00 00 00 00 00 00");

  data::MonitorLookupKey monitor{"HDMI-1", 1920, 1080, {-5, 6}, 60000, 1.5};
  EXPECT_EQ(hex(to_bytes(monitor).substr(0, 19)),
            "01 06 00 00 00 48 44 4D 49 2D 31 38 04 00 00 80 07 00 00")
      << "height travels before width";

  EXPECT_EQ(hex_of(ipc::ClientMessage(ipc::client_message::AddDisplay{1920, 1080})),
            "04 00 00 00 00 00 F0 44 00 00 87 44");
}

// ---- round trips ----

template <class T>
void expect_round_trip(const T& value, const char* what) {
  const std::string bytes = to_bytes(value);
  auto back = from_bytes<T>(bytes);
  ASSERT_TRUE(back.has_value()) << what << ": " << back.error();
  EXPECT_TRUE(*back == value) << what;
}

TEST(WireLayouts, every_bridged_record_round_trips) {
  using namespace adu;
  expect_round_trip(sample_window(), "RenderingWindow");
  expect_round_trip(data::RenderingWindowType(data::rendering_window_type::PickedTarget{true}),
                    "RenderingWindowType");
  expect_round_trip(data::DisplayFinder{3, "DP-2"}, "DisplayFinder");
  expect_round_trip(data::ImmersiveAsset{"sky", "/tmp/sky.exr"}, "ImmersiveAsset");

  data::CliArgs cli;
  cli.monitor = sample_window();
  cli.ar_device = ArDeviceType(ar_device::Remote{"10.0.0.1:4242"});
  cli.fixed_row_column = std::pair(2, 3);
  cli.initial_rendering_monitors = {sample_window(), data::RenderingWindow{}};
  cli.ar_space_display_setup = "desk";
  cli.immersive_assets = {{"a", "b"}};
  cli.use_native_3dof = true;
  expect_round_trip(cli, "CliArgs");

  GlassesConfig config;
  config.viture = VitureConfig{true, false, "/opt/sdk", true, std::pair(0.5f, -3)};
  config.viture_ble = VitureBleConfig{"ble", 5000};
  config.enable_camera_callback = true;
  expect_round_trip(config, "GlassesConfig");
  expect_round_trip(sample_state(), "GlassStatePersistent");
  expect_round_trip(GlassesSettingsUpdate{70.0f, sample_state()}, "GlassesSettingsUpdate");

  for (const ImuFilterType& f :
       {ImuFilterType(imu_filter::Plain{}), ImuFilterType(imu_filter::Madgwick{0.025}),
        ImuFilterType(imu_filter::Mahony{0.5, 0.01}),
        ImuFilterType(imu_filter::FusionAhrs{0.5f, 2000, 10, 20})}) {
    expect_round_trip(f, "ImuFilterType");
  }
  for (const FusionCommand& c :
       {FusionCommand(fusion_command::Recenter{}), FusionCommand(fusion_command::ResetPose{}),
        FusionCommand(fusion_command::SetImuFilter{ImuFilterType(imu_filter::Mahony{1, 2})}),
        FusionCommand(fusion_command::ReadGlassSetting{GlassSettingKind::NativeDisplaySize}),
        FusionCommand(fusion_command::ApplyGlassSetting{
            GlassSetting(glass_setting::NativeDofMode{NativeDofMode::SmoothFollow})})}) {
    expect_round_trip(c, "FusionCommand");
  }
  for (const FusionEvent& e :
       {FusionEvent(fusion_event::CalibrationProgress{0.5f}),
        FusionEvent(fusion_event::GlassConnected{"One Pro"}),
        FusionEvent(fusion_event::UpdateImu{{0, 0, 0, 1}, std::array<float, 3>{1, 2, 3}}),
        FusionEvent(fusion_event::VitureStatReport{true, "ok"}),
        FusionEvent(fusion_event::SupportedGlassSettings{
            {{GlassSettingKind::Volume, std::nullopt}, {GlassSettingKind::Brightness, 7}}}),
        FusionEvent(fusion_event::GlassSetting{GlassSetting(glass_setting::Volume{4})}),
        FusionEvent(fusion_event::GlassSettingReadFailed{GlassSettingKind::NativeDisplayMode})}) {
    expect_round_trip(e, "FusionEvent");
  }
  for (const ipc::ServerMessage& m :
       {ipc::ServerMessage(ipc::server_message::Activate{sample_window()}),
        ipc::ServerMessage(ipc::server_message::ShowPopup{"hi\nthere"}),
        ipc::ServerMessage(ipc::server_message::HotKeyAction{data::HotKeyAction::TogglePause3dof}),
        ipc::ServerMessage(ipc::server_message::CameraMoveInput{1, -2, 3}),
        ipc::ServerMessage(
            ipc::server_message::UpdateGlassesSettings{{std::nullopt, sample_state()}}),
        ipc::ServerMessage(ipc::server_message::KeyboardInput{"KeyA", true}),
        ipc::ServerMessage(ipc::server_message::SetBasicModeGap{0.25f})}) {
    expect_round_trip(m, "ServerMessage");
  }
  for (const ipc::ClientMessage& m :
       {ipc::ClientMessage(ipc::client_message::Connected{}),
        ipc::ClientMessage(ipc::client_message::CopyDisplay{sample_window()}),
        ipc::ClientMessage(
            ipc::client_message::GlassesFusionEvent{FusionEvent(fusion_event::Calibrated{true})}),
        ipc::ClientMessage(ipc::client_message::GlassesSettingsChanged{{90.0f, std::nullopt}})}) {
    expect_round_trip(m, "ClientMessage");
  }

  expect_round_trip(models::ArDevice{"1-2", "Xreal (#1060)", "Xreal", 0x3318, 0x0424,
                                     ArDeviceType(ar_device::XrealOne{})},
                    "ArDevice");
  expect_round_trip(models::UsbDevice{1, 2, "p", "m", "s", {{0, "if0"}, {3, ""}}}, "UsbDevice");
  expect_round_trip(
      models::OpenWindowInfo{0xFFFF'0000'1234, 77, "t", "app", "/i.png", -1, -2, 3, 4},
      "OpenWindowInfo");
  expect_round_trip(models::InstalledAppInfo{"n", "/bin/x", std::nullopt, "/i"},
                    "InstalledAppInfo");
  expect_round_trip(models::PickedCaptureTarget{5, "w", std::pair(1, 2), std::nullopt, true, {}},
                    "PickedCaptureTarget");
  expect_round_trip(models::VirtualDisplayConfig{2560, 1440, 110, false, 120, "V"},
                    "VirtualDisplayConfig");
  expect_round_trip(models::VirtualDisplayResult{3, 9}, "VirtualDisplayResult");
  expect_round_trip(models::VigemXboxGamepadState{0xFFFF, 255, 0, -32768, 32767, 1, -1},
                    "VigemXboxGamepadState");
  auto key = from_bytes<data::MonitorLookupKey>(
      to_bytes(data::MonitorLookupKey{"n", 1, 2, {3, 4}, std::nullopt, 2.0}));
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->name, "n");
  EXPECT_EQ(key->physical_width, 1u);
  EXPECT_EQ(key->physical_height, 2u);
  EXPECT_EQ(key->physical_position, std::pair(3, 4));
  EXPECT_EQ(key->scale_factor, 2.0);
  expect_round_trip(std::vector<models::RecordTarget>{{1, "x", true}}, "RecordTarget list");
}

TEST(WireLayouts, a_repeated_map_key_keeps_the_later_entry) {
  const std::string bytes = unhex(
      "02 00 00 00 "
      "01 00 00 00 01 00 00 00 41 0A 00 00 00 0B 00 00 00 "
      "01 00 00 00 01 00 00 00 42 0C 00 00 00 0D 00 00 00");
  auto map = from_bytes<DisplayPositionMap>(bytes);
  ASSERT_TRUE(map.has_value()) << map.error();
  ASSERT_EQ(map->size(), 1u);
  EXPECT_EQ(map->at(1).first, "B");
  EXPECT_EQ(map->at(1).second, std::pair(12, 13));
}

}  // namespace
