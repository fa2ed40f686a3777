// Reading every settings and state file: the first byte picks the file, the rest is its bytes.
// A file that reads must save to a file that reads back to the same text.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_input.h"
#include "shared/ar_driver_utils/data/glass_state_persistent.h"
#include "shared/ar_driver_utils/glasses_config.h"
#include "shared/common_kox/data/ar_display_setup.h"
#include "shared/persistent_store/format.h"
#include "xr_stage/data/app_settings.h"
#include "xr_stage/data/global_hotkeys.h"
#include "xr_stage/data/hand_tracking_settings.h"
#include "xr_stage/data/immersive_scene.h"
#include "xr_stage/data/input_controller.h"

namespace {

template <class T>
void check_settings_file(std::string_view bytes) {
  using persistent_store::StorageFormat;
  auto value = persistent_store::deserialize<T>(StorageFormat::JsonPretty, "fuzz", bytes);
  if (!value) return;
  auto saved = persistent_store::serialize(StorageFormat::JsonPretty, "fuzz", *value);
  if (!saved) return;
  auto again = persistent_store::deserialize<T>(StorageFormat::JsonPretty, "fuzz", *saved);
  if (!again) fuzz::fail_property();
  auto resaved = persistent_store::serialize(StorageFormat::JsonPretty, "fuzz", *again);
  if (!resaved || *resaved != *saved) fuzz::fail_property();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace xd = xr_stage::data;
  auto input = fuzz::input_of(data, size);
  auto which = input.take_byte() % 8;
  auto text = input.text();
  switch (which) {
    case 0:
      check_settings_file<xd::AppSettings>(text);
      break;
    case 1:
      check_settings_file<xd::GlobalHotKeys>(text);
      break;
    case 2:
      check_settings_file<xd::HandTrackingSettings>(text);
      break;
    case 3:
      check_settings_file<xd::SceneMap>(text);
      break;
    case 4:
      check_settings_file<xd::InputController>(text);
      break;
    case 5:
      check_settings_file<common_kox::data::RiRididDisplaySetup>(text);
      break;
    case 6:
      check_settings_file<ar_driver_utils::data::GlassStatePersistent>(text);
      break;
    default:
      check_settings_file<ar_driver_utils::GlassesConfig>(text);
      break;
  }
  return 0;
}
