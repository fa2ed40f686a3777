#pragma once
// The Web Apps section: add, edit, remove, reorder and launch the launcher's web apps.

#include <optional>
#include <string>
#include <utility>

#include "engine/ecs/world.h"
#include "xr_stage/data/app_settings.h"
#include "xr_stage/data/ui_state.h"

namespace xr_stage::controller_ui {

/// What the rows asked for in one frame, applied after the list is drawn.
struct WebAppRowActions {
  std::optional<std::string> remove;
  std::optional<std::pair<std::size_t, std::size_t>> move;
  std::optional<data::WebAppDefinition> edit;
  std::optional<data::WebAppDefinition> launch;
};

/// Saves the form as a new entry or over the one edited; false (with the error status) for an
/// empty address. The caller refreshes the launcher after a save.
bool save_web_app_form(data::WebAppForm& form, data::AppSettings& settings,
                       std::int64_t unix_millis);

/// Applies the row actions to the settings and the form; true when the list changed.
bool apply_row_actions(const WebAppRowActions& actions, data::AppSettings& settings,
                       data::WebAppForm& form);

void web_apps_section(engine::ecs::World& world);

}  // namespace xr_stage::controller_ui
