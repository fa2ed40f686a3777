#include "xr_stage/controller_ui/widgets/glasses_widget.h"

#include <algorithm>
#include <cmath>

#include <imgui.h>

#include "shared/ar_driver_utils/data/glass_state_persistent.h"
#include "shared/ar_driver_utils/events.h"
#include "shared/common_kox/numeric.h"
#include "shared/persistent_store/persistent.h"
#include "xr_stage/data/glass_state_runtime.h"

namespace xr_stage::controller_ui::widgets {

using ar_driver_utils::FusionCommand;
using ar_driver_utils::data::GlassStatePersistent;
using engine::ecs::World;
using GlassState = persistent_store::Persistent<GlassStatePersistent>;
namespace cmd = ar_driver_utils::fusion_command;
namespace gs = ar_driver_utils::glass_setting;

namespace {

void brightness_row(World& world, data::GlassStateRuntime& runtime) {
  if (!runtime.brightness_supported || !runtime.brightness_max) return;
  ImGui::TextUnformatted("Brightness");
  int value = runtime.brightness;
  if (ImGui::SliderInt("##brightness", &value, 0, *runtime.brightness_max, "%d",
                       ImGuiSliderFlags_AlwaysClamp)) {
    if (auto level = brightness_to_send(static_cast<float>(value), *runtime.brightness_max,
                                        runtime.brightness)) {
      runtime.brightness = *level;
      world.write_message(FusionCommand{cmd::ApplyGlassSetting{gs::Brightness{*level}}});
    }
  }
}

void film_row(World& world, GlassState& state, data::GlassStateRuntime& runtime) {
  if (!runtime.film_supported) return;
  bool automatic = state.get().auto_electrochromic_film;
  if (ImGui::Checkbox("Auto Electrochromic Film", &automatic)) {
    (void)state.update([&](GlassStatePersistent& s) { s.auto_electrochromic_film = automatic; });
    if (automatic) {
      world.write_message(FusionCommand{
          cmd::ReadGlassSetting{ar_driver_utils::GlassSettingKind::ElectrochromicFilm}});
    } else if (runtime.auto_film_cleared) {
      if (runtime.saved_film_level) {
        world.write_message(FusionCommand{
            cmd::ApplyGlassSetting{gs::ElectrochromicFilm{*runtime.saved_film_level}}});
        runtime.film_level = runtime.saved_film_level;
      }
      runtime.auto_film_cleared = false;
    }
  }
  ImGui::TextUnformatted(
      "When no display is in view, set film to lowest; restore when a display is visible");
}

}  // namespace

std::optional<std::uint8_t> brightness_to_send(float slider, std::uint8_t max,
                                               std::uint8_t current) {
  const float rounded = std::clamp(std::round(slider), 0.0f, static_cast<float>(max));
  const auto level = common_kox::saturating_cast<std::uint8_t>(rounded);
  if (level == current) return std::nullopt;
  return level;
}

void glasses_widget(World& world) {
  auto* state = world.get_resource_mut<GlassState>();
  auto* runtime = world.get_resource_mut<data::GlassStateRuntime>();
  if (!state || !state->is_loaded() || !runtime) {
    ImGui::TextUnformatted("No glasses connected");
    ImGui::TextUnformatted(
        "Connect a supported AR glasses device to configure tracking, FOV, and calibration.");
    return;
  }
  brightness_row(world, *runtime);
  film_row(world, *state, *runtime);
  ImGui::Separator();
}

}  // namespace xr_stage::controller_ui::widgets
