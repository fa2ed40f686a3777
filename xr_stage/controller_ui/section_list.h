#pragma once
// The sections the settings window's sidebar offers and the titles its panel shows.

#include <string>
#include <string_view>
#include <vector>

#include "xr_stage/data/ui_state.h"

namespace xr_stage::controller_ui {

struct SectionEntry {
  data::SettingsSection id = data::SettingsSection::Displays;
  std::string label;
};

/// What the optional sections depend on.
struct SectionAvailability {
  bool web_apps = false;       // started with a browser-engine runtime
  bool scene = false;          // the immersive scene has an entity
  bool passthrough = false;    // --passthrough-mode
  bool hand_tracking = false;  // --hand-tracking
};

/// The sidebar's entries in their order.
std::vector<SectionEntry> section_list(const SectionAvailability& available);

/// The heading of a section in the section panel.
std::string_view section_title(data::SettingsSection section);

/// `selected` when the list offers it, else the list's first section.
data::SettingsSection shown_section(data::SettingsSection selected,
                                    const std::vector<SectionEntry>& sections);

}  // namespace xr_stage::controller_ui
