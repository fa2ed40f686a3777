#include "xr_stage/controller_ui/section_list.h"

#include <algorithm>

namespace xr_stage::controller_ui {

using data::SettingsSection;

std::vector<SectionEntry> section_list(const SectionAvailability& available) {
  std::vector<SectionEntry> list;
  list.push_back({SettingsSection::Displays, "\U0001F4BB Displays"});
  list.push_back({SettingsSection::Glasses, "\U0001F453 Glasses"});
  list.push_back({SettingsSection::KeyBindings, "\u2328 Key Bindings"});
  if (available.web_apps) list.push_back({SettingsSection::WebApps, "\U0001F310 Web Apps"});
  list.push_back({SettingsSection::ManageApps, "\U0001F4E6 Manage Apps"});
  list.push_back({SettingsSection::Advanced, "\u2139 Advanced"});
  if (available.scene) list.push_back({SettingsSection::Scene, "Scene"});
  if (available.passthrough) list.push_back({SettingsSection::Passthrough, "Passthrough"});
  if (available.hand_tracking) list.push_back({SettingsSection::HandTracking, "Hand Tracking"});
  return list;
}

std::string_view section_title(SettingsSection section) {
  switch (section) {
    case SettingsSection::Displays:
      return "Display Layout & Controls";
    case SettingsSection::Glasses:
      return "Glasses Tracking Settings";
    case SettingsSection::Scene:
      return "Immersive Scene Settings";
    case SettingsSection::Passthrough:
      return "Passthrough Camera";
    case SettingsSection::HandTracking:
      return "Hand Tracking Gestures";
    case SettingsSection::KeyBindings:
      return "Keyboard & Mouse Hotkeys";
    case SettingsSection::WebApps:
      return "Spatial Web Apps";
    case SettingsSection::ManageApps:
      return "Manage Applications";
    case SettingsSection::Advanced:
      return "Advanced Options";
  }
  return "Display Layout & Controls";
}

SettingsSection shown_section(SettingsSection selected, const std::vector<SectionEntry>& sections) {
  const bool listed = std::any_of(sections.begin(), sections.end(),
                                  [&](const SectionEntry& e) { return e.id == selected; });
  if (listed || sections.empty()) return selected;
  return sections.front().id;
}

}  // namespace xr_stage::controller_ui
