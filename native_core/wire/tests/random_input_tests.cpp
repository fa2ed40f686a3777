// Every decoder of the bridge fed with random bytes and with damaged valid messages: each must
// end in a value or a failure text, never read outside the message or reserve beyond it.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <tuple>

#include "native_core/wire/tables.h"

namespace {

using namespace native_core::wire;
namespace data = common_kox::data;
namespace adu = ar_driver_utils;
namespace ipc = ipc_messages;
namespace models = native_core::api::models;

using Decoded = std::tuple<
    bool, std::uint8_t, std::uint16_t, std::int16_t, std::uint32_t, std::int32_t, std::uint64_t,
    float, double, std::string, std::vector<std::uint8_t>, std::vector<std::uint32_t>,
    std::vector<std::string>, std::optional<std::string>, data::Fps, data::Resolution,
    data::HotKeyAction, adu::DisplayMode, adu::NativeDofMode, adu::NativeDisplaySize,
    adu::GlassSettingKind, data::RenderingWindow, data::RenderingWindowType,
    data::RenderingWindowProperties, data::DisplayFinder, data::ImmersiveAsset, data::CliArgs,
    adu::GlassesConfig, adu::data::GlassStatePersistent, adu::GlassesSettingsUpdate,
    adu::ImuFilterType, adu::ArDeviceType, adu::GlassSetting, adu::FusionCommand, adu::FusionEvent,
    ipc::ServerMessage, ipc::ClientMessage, models::ArDevice, std::vector<models::UsbDevice>,
    models::OpenWindowInfo, models::InstalledAppInfo, models::VigemXboxGamepadState,
    models::PickedCaptureTarget, models::VirtualDisplayConfig, models::VirtualDisplayResult,
    data::MonitorLookupKey, DisplayPositionMap, std::vector<models::RecordTarget>>;

// Counts near the interesting edges (0, small, negative, huge) turn up often.
std::string random_message(std::mt19937& rng) {
  std::uniform_int_distribution<int> length(0, 96);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> pick(0, 9);
  std::string out;
  const int n = length(rng);
  while (static_cast<int>(out.size()) < n) {
    switch (pick(rng)) {
      case 0:
        out.append("\xFF\xFF\xFF\xFF", 4);
        break;
      case 1:
        out.append("\xFF\xFF\xFF\x7F", 4);
        break;
      case 2:
        out.append(std::string("\x01\x00\x00\x00", 4));
        break;
      case 3:
        out.append(std::string("\x00\x00\x00\x00", 4));
        break;
      default:
        out += static_cast<char>(byte(rng));
        break;
    }
  }
  return out;
}

template <class T>
void decode_quietly(std::string_view bytes) {
  WireReader r(bytes);
  T value{};
  if (decode(r, value)) {
    r.finish();
  } else {
    EXPECT_FALSE(r.failure().empty());
  }
  EXPECT_LE(r.position(), bytes.size());
}

template <class... T>
void decode_as_each(std::string_view bytes, std::tuple<T...>*) {
  (decode_quietly<T>(bytes), ...);
}

template <class T>
std::string valid_sample() {
  return to_bytes(T{});
}

TEST(WireRandomInput, random_buffers_never_break_a_decoder) {
  std::mt19937 rng(20240611);
  for (int i = 0; i < 3000; ++i) {
    const std::string message = random_message(rng);
    decode_as_each(message, static_cast<Decoded*>(nullptr));
  }
}

TEST(WireRandomInput, damaged_valid_messages_never_break_a_decoder) {
  data::CliArgs cli;
  cli.monitor = data::RenderingWindow{};
  cli.initial_rendering_monitors.resize(2);
  cli.immersive_assets = {{"a", "b"}};
  cli.fixed_row_column = std::pair(1, 2);
  const std::string samples[] = {
      to_bytes(cli),
      to_bytes(ipc::ServerMessage(
          ipc::server_message::UpdateGlassesSettings{{1.0f, adu::data::GlassStatePersistent{}}})),
      to_bytes(adu::FusionCommand(adu::fusion_command::ResetPose{std::array<float, 7>{}})),
      to_bytes(adu::FusionEvent(
          adu::fusion_event::SupportedGlassSettings{{{adu::GlassSettingKind::Volume, 3}}})),
      to_bytes(std::vector<models::UsbDevice>{{1, 2, "p", "m", "s", {{1, "i"}}}}),
  };
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> byte(0, 255);
  for (const std::string& sample : samples) {
    for (int i = 0; i < 400; ++i) {
      std::string damaged = sample;
      std::uniform_int_distribution<std::size_t> at(0, damaged.size() - 1);
      for (int k = 0; k < 1 + i % 4; ++k) damaged[at(rng)] = static_cast<char>(byte(rng));
      if (i % 5 == 0) damaged.resize(at(rng));
      decode_as_each(damaged, static_cast<Decoded*>(nullptr));
    }
  }
}

}  // namespace
