// Every glasses family's report decoding: the first byte picks the decoder, the rest is what the
// device sent. Decoded orientations must be finite, since they feed the fused pose.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzz/fuzz_input.h"
#include "glasses/glasses_drivers/driver_support.h"
#include "glasses/glasses_drivers/nreal_light/nreal_light.h"
#include "glasses/glasses_drivers/viture/viture_protocol.h"
#include "glasses/glasses_drivers/xreal_air/imu_device.h"
#include "glasses/glasses_drivers/xreal_air/mcu_packet.h"
#include "glasses/glasses_drivers/xreal_one/xreal_one_stream.h"

namespace {

namespace gd = glasses_drivers;

void check_quat(const std::optional<gd::glasses_event::Quat>& q) {
  if (!q) return;
  if (!std::isfinite(q->w) || !std::isfinite(q->x) || !std::isfinite(q->y) ||
      !std::isfinite(q->z)) {
    fuzz::fail_property();
  }
}

void xreal_air_imu(fuzz::Input input) {
  auto n = input.take_byte();
  auto config = nlohmann::json::parse(input.text(), nullptr, false);
  gd::xreal_air::ImuCalibration calibration;
  if (!config.is_discarded()) calibration = gd::xreal_air::load_imu_config(config);
  (void)gd::xreal_air::decode_imu_report(calibration, input.bytes, n);
}

void xreal_one_stream(fuzz::Input input) {
  std::vector<std::uint8_t> buffer(input.bytes.begin(), input.bytes.end());
  // Every packet in the buffer is taken; each call must shrink the buffer or stop.
  for (std::size_t rounds = 0; rounds <= input.bytes.size(); ++rounds) {
    auto before = buffer.size();
    auto sample = gd::xreal_one::parse_sensor_packet(buffer);
    if (buffer.size() > before) fuzz::fail_property();
    if (!sample && buffer.size() == before) break;
  }
}

void viture_reports(fuzz::Input input) {
  if (auto gen1 = gd::viture::parse_gen1_packet(input.bytes)) {
    check_quat(gd::viture::decode_gen1_imu(gen1->payload));
  }
  if (auto gen2 = gd::viture::parse_gen2_packet(input.bytes)) {
    check_quat(gd::viture::decode_gen2_imu(*gen2));
  }
  (void)gd::viture::decode_gen2_serial(input.bytes);
  check_quat(gd::viture::decode_gen1_imu(input.bytes));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto input = fuzz::input_of(data, size);
  switch (input.take_byte() % 6) {
    case 0:
      xreal_air_imu(input);
      break;
    case 1:
      (void)gd::xreal_air::parse_mcu_answer(input.bytes);
      (void)gd::xreal_air::parse_imu_answer(input.bytes);
      break;
    case 2:
      xreal_one_stream(input);
      break;
    case 3:
      viture_reports(input);
      break;
    case 4:
      (void)gd::nreal_light::decode_nreal_packet(input.bytes);
      break;
    default:
      if (auto info = gd::decode_rayneo_info(input.bytes)) {
        for (std::size_t at = 0; at < 70; ++at) (void)info->byte_at(at);
      }
      break;
  }
  return 0;
}
