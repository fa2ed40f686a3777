// The strict JSON codec over every shared record: the first byte picks the record, the rest is
// the text.

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_input.h"
#include "fuzz/json_round_trip.h"
#include "shared/ar_driver_utils/ar_device_type.h"
#include "shared/ar_driver_utils/data/glass_state_persistent.h"
#include "shared/ar_driver_utils/events.h"
#include "shared/ar_driver_utils/glass_settings.h"
#include "shared/ar_driver_utils/glasses_config.h"
#include "shared/ar_driver_utils/imu_filter_type.h"
#include "shared/common_kox/data/ar_display_setup.h"
#include "shared/common_kox/data/cli_args.h"
#include "shared/common_kox/data/immersive_asset.h"
#include "shared/common_kox/data/placement.h"
#include "shared/common_kox/data/rendering_window.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace data_ns = common_kox::data;
  namespace adu = ar_driver_utils;
  auto input = fuzz::input_of(data, size);
  auto which = input.take_byte() % 16;
  auto text = input.text();
  switch (which) {
    case 0:
      fuzz::check_json_round_trip<data_ns::CliArgs>(text);
      break;
    case 1:
      fuzz::check_json_round_trip<data_ns::ImmersiveAsset>(text);
      break;
    case 2:
      fuzz::check_json_round_trip<data_ns::Placement>(text);
      break;
    case 3:
      fuzz::check_json_round_trip<data_ns::RenderingWindow>(text);
      break;
    case 4:
      fuzz::check_json_round_trip<data_ns::ArDisplaySetupState>(text);
      break;
    case 5:
      fuzz::check_json_round_trip<data_ns::RiRididDisplaySetup>(text);
      break;
    case 6:
      fuzz::check_json_round_trip<adu::GlassesConfig>(text);
      break;
    case 7:
      fuzz::check_json_round_trip<adu::data::GlassStatePersistent>(text);
      break;
    case 8:
      fuzz::check_json_round_trip<adu::FusionEvent>(text);
      break;
    case 9:
      fuzz::check_json_round_trip<adu::FusionCommand>(text);
      break;
    case 10:
      fuzz::check_json_round_trip<adu::GlassesSettingsUpdate>(text);
      break;
    case 11:
      fuzz::check_json_round_trip<adu::GlassSetting>(text);
      break;
    case 12:
      fuzz::check_json_round_trip<adu::ArDeviceType>(text);
      break;
    case 13:
      fuzz::check_json_round_trip<adu::ImuFilterType>(text);
      break;
    case 14:
      fuzz::check_json_round_trip<data_ns::RenderingWindowProperties>(text);
      break;
    default:
      fuzz::check_json_round_trip<data_ns::RenderingWindowType>(text);
      break;
  }
  return 0;
}
