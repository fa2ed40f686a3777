#include "xr_stage/controller_ui/hotkey_editor.h"

#include <algorithm>
#include <array>
#include <string_view>

#include <fmt/format.h>
#include <imgui.h>

#include "engine/gui/wide_glyphs.h"
#include "shared/common_kox/console.h"

namespace xr_stage::controller_ui {

using common_kox::data::HotKeyAction;
using data::GlobalMouseButton;
using data::InputControllerAction;
using engine::ecs::World;
using engine::gui::with_emoji;
using engine::input::KeyCode;
using HotKeys = persistent_store::Persistent<data::GlobalHotKeys>;
using Controller = persistent_store::Persistent<data::InputController>;
namespace mb = data::global_mouse_button;

namespace {

struct RowText {
  const char* title;
  const char* description;
};

constexpr std::array<RowText, 6> kHotkeyRows{{
    {"Back to AR Space", "Return focus to the AR space window"},
    {"Bring OrvelXR to Mouse Position",
     "This hotkey will bring OrvelXR app to your current focused display."},
    {"Manage Apps", "Use this hotkey to move or open apps to current focused display"},
    {"Move all active apps to focused Display",
     "Instantly move all opened application windows to your current focused display."},
    {"Recenter", "Recenter the cursor and virtual displays in AR space"},
    {"Toggle 3DOF tracking", "Turn glasses 3DOF head tracking on or off"},
}};

constexpr std::array<RowText, data::kInputControllerActionCount> kBindingRows{{
    {"Forward", "Move forward"},
    {"Back", "Move backward"},
    {"Left", "Move left"},
    {"Right", "Move right"},
    {"Up", "Move up"},
    {"Down", "Move down"},
    {"Run", "Hold Run key to move faster"},
    {"Recenter", "Recenter"},
    {"Start Calibration", "Start Calibration"},
    {"Increase Curvature", "Hold a display with mouse to increase curvature"},
    {"Decrease Curvature", "Hold a display with mouse to decrease curvature"},
    {"Sync Displays Positions", "Sync Displays Positions of RiRidid and System"},
    {"Toggle Menu", "Open or close the AR Space controls menu"},
    {"Toggle Apps Drawer", "Open or close the 3D Apps Drawer"},
}};

const ImVec4 kGrey(160 / 255.0f, 160 / 255.0f, 160 / 255.0f, 1.0f);

void title_cell(const RowText& row) {
  const float start = ImGui::GetCursorPosX();
  ImGui::BeginGroup();
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 220.0f);
  ImGui::TextUnformatted(row.title);
  ImGui::SetWindowFontScale(0.75f);
  ImGui::PushStyleColor(ImGuiCol_Text, kGrey);
  ImGui::TextUnformatted(row.description);
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
  ImGui::SetWindowFontScale(1.0f);
  ImGui::EndGroup();
  ImGui::SameLine(start + 228.0f);
}

std::string choice_label(const std::optional<GlobalMouseButton>& choice) {
  if (!choice) return "Not set";
  if (const auto* other = std::get_if<mb::Unknown>(&*choice))
    return fmt::format("Other ({})", other->number);
  if (std::holds_alternative<mb::Left>(*choice)) return "Left";
  if (std::holds_alternative<mb::Right>(*choice)) return "Right";
  return "Middle";
}

void mouse_shortcut_combo(HotKeys& hotkeys, HotKeyAction action) {
  const auto name = json_names(action)[static_cast<std::size_t>(action)];
  const auto& shortcuts = hotkeys.get().mouse_shortcuts;
  const auto found = shortcuts.find(action);
  const std::optional<GlobalMouseButton> current =
      found == shortcuts.end() ? std::nullopt : found->second;
  ImGui::SetNextItemWidth(mouse_shortcut_combo_width());
  const std::string id = fmt::format("##mouse_button_{}", name);
  if (!ImGui::BeginCombo(id.c_str(), mouse_button_text(current).c_str())) return;
  for (const auto& choice : mouse_shortcut_choices()) {
    if (ImGui::Selectable(choice_label(choice).c_str(), choice == current) && choice != current) {
      common_kox::print_line("Mouse shortcut changed to: " + mouse_shortcut_change_text(choice));
      (void)hotkeys.update(
          [&](data::GlobalHotKeys& h) { h.mouse_shortcuts.insert_or_assign(action, choice); });
    }
  }
  ImGui::EndCombo();
}

void hotkey_row(World& world, HotKeyAction action) {
  auto& hotkeys = world.resource_mut<HotKeys>();
  auto& ui = world.resource_mut<data::UiState>();
  const auto index = static_cast<std::uint8_t>(action);
  ImGui::PushID(index);
  title_cell(kHotkeyRows[index]);
  mouse_shortcut_combo(hotkeys, action);
  ImGui::SameLine();
  ImGui::TextColored(kGrey, "|");
  ImGui::SameLine();
  if (ui.recording_hotkey == index) {
    ImGui::TextUnformatted(recorded_keys_text(ui.captured_keys).c_str());
    ImGui::SameLine();
    if (ImGui::Button(with_emoji("\U0001F4BE Save"))) {
      save_hotkey_keys(hotkeys, action, ui.captured_keys);
      end_recording(ui);
    }
    ImGui::SameLine();
    if (ImGui::Button("\u274C Cancel")) end_recording(ui);
    ImGui::SameLine();
    if (ImGui::Button(with_emoji("\U0001F5D1 Clear"))) {
      (void)hotkeys.update([&](data::GlobalHotKeys& h) { h.hotkeys.erase(action); });
      end_recording(ui);
    }
  } else {
    const auto& map = hotkeys.get().hotkeys;
    const auto found = map.find(action);
    const bool set = found != map.end() && found->second;
    ImGui::TextUnformatted(set ? key_list_text(*found->second).c_str() : "Not set");
    ImGui::SameLine();
    if (ImGui::Button(with_emoji("\U0001F58A Edit"))) start_hotkey_recording(ui, action);
  }
  ImGui::PopID();
}

void binding_row(World& world, InputControllerAction action) {
  auto& controller = world.resource_mut<Controller>();
  auto& ui = world.resource_mut<data::UiState>();
  const auto index = static_cast<std::uint8_t>(action);
  ImGui::PushID(100 + index);
  title_cell(kBindingRows[index]);
  if (ui.recording_binding == index) {
    if (ImGui::Button(with_emoji("\U0001F5D1 Clear"))) {
      (void)controller.update([&](data::InputController& c) { c.key_bindings.erase(action); });
      end_recording(ui);
    }
    ImGui::SameLine();
    if (ImGui::Button("\u274C Cancel")) end_recording(ui);
    ImGui::SameLine();
    if (ImGui::Button(with_emoji("\U0001F4BE Save"))) {
      if (!ui.captured_keys.empty()) save_binding_keys(controller, action, ui.captured_keys);
      end_recording(ui);
    }
    ImGui::SameLine();
    ImGui::TextUnformatted(recorded_keys_text(ui.captured_keys).c_str());
  } else {
    if (ImGui::Button(with_emoji("\U0001F58A Edit"))) start_binding_recording(ui, action);
    ImGui::SameLine();
    const auto keys = data::action_bindings(controller.get().key_bindings, action);
    ImGui::TextUnformatted(keys ? key_list_text(*keys).c_str() : "Not set");
  }
  ImGui::PopID();
}

}  // namespace

std::string key_list_text(std::span<const KeyCode> keys) {
  std::string text;
  for (const auto& key : keys) {
    if (!text.empty()) text += " + ";
    text += engine::input::key_code_name(key.code());
  }
  return text;
}

std::string key_label(const KeyCode& key) {
  const std::string_view name = engine::input::key_code_name(key.code());
  // The letter, digit and symbol keys show their character; the modifiers their usual label.
  for (const std::string_view prefix : {"Key", "Digit"}) {
    if (name.size() == prefix.size() + 1 && name.starts_with(prefix)) {
      return std::string(name.substr(prefix.size()));
    }
  }
  constexpr std::pair<KeyCode::Code, const char*> labels[] = {
      {KeyCode::ControlLeft, "Ctrl"}, {KeyCode::ControlRight, "Ctrl"},
      {KeyCode::ShiftLeft, "Shift"},  {KeyCode::ShiftRight, "Shift"},
      {KeyCode::AltLeft, "Alt"},      {KeyCode::AltRight, "Alt"},
      {KeyCode::SuperLeft, "Super"},  {KeyCode::SuperRight, "Super"},
      {KeyCode::ArrowUp, "Up"},       {KeyCode::ArrowDown, "Down"},
      {KeyCode::ArrowLeft, "Left"},   {KeyCode::ArrowRight, "Right"},
      {KeyCode::Escape, "Esc"},       {KeyCode::Backquote, "`"},
      {KeyCode::Minus, "-"},          {KeyCode::Equal, "="},
      {KeyCode::BracketLeft, "["},    {KeyCode::BracketRight, "]"},
      {KeyCode::Backslash, "\\"},     {KeyCode::Semicolon, ";"},
      {KeyCode::Quote, "'"},          {KeyCode::Comma, ","},
      {KeyCode::Period, "."},         {KeyCode::Slash, "/"},
  };
  for (const auto& [code, label] : labels) {
    if (key.code() == code) return label;
  }
  return std::string(name);
}

std::string key_label_text(std::span<const KeyCode> keys) {
  std::string text;
  for (const auto& key : keys) {
    if (!text.empty()) text += " + ";
    text += key_label(key);
  }
  return text;
}

std::string recorded_keys_text(std::span<const KeyCode> keys) {
  return keys.empty() ? "Press keys..." : key_list_text(keys);
}

std::string mouse_button_text(const std::optional<GlobalMouseButton>& button) {
  if (!button) return "Not set";
  if (const auto* other = std::get_if<mb::Unknown>(&*button))
    return fmt::format("Mouse Button: {}", other->number);
  if (std::holds_alternative<mb::Left>(*button)) return "Left Mouse Button";
  if (std::holds_alternative<mb::Right>(*button)) return "Right Mouse Button";
  return "Middle Mouse Button";
}

std::string mouse_shortcut_change_text(const std::optional<GlobalMouseButton>& button) {
  if (!button) return "None";
  if (const auto* other = std::get_if<mb::Unknown>(&*button))
    return fmt::format("Some(Unknown({}))", other->number);
  return fmt::format("Some({})", choice_label(button));
}

float mouse_shortcut_combo_width() {
  // 140 wide at least, and wide enough for the longest closed text beside the arrow button.
  float text = 0.0f;
  for (const auto& choice : mouse_shortcut_choices()) {
    text = std::max(text, ImGui::CalcTextSize(mouse_button_text(choice).c_str()).x);
  }
  const ImGuiStyle& style = ImGui::GetStyle();
  return std::max(140.0f, text + 2.0f * style.FramePadding.x + ImGui::GetFrameHeight());
}

std::vector<std::optional<GlobalMouseButton>> mouse_shortcut_choices() {
  std::vector<std::optional<GlobalMouseButton>> choices{GlobalMouseButton{mb::Left{}},
                                                        GlobalMouseButton{mb::Right{}},
                                                        GlobalMouseButton{mb::Middle{}}};
  for (std::uint32_t n = 0; n <= 6; ++n) choices.emplace_back(GlobalMouseButton{mb::Unknown{n}});
  choices.emplace_back(std::nullopt);
  return choices;
}

void start_hotkey_recording(data::UiState& ui, HotKeyAction action) {
  ui.recording_hotkey = static_cast<std::uint8_t>(action);
  ui.captured_keys.clear();
}

void start_binding_recording(data::UiState& ui, InputControllerAction action) {
  ui.recording_binding = static_cast<std::uint8_t>(action);
  ui.captured_keys.clear();
}

void end_recording(data::UiState& ui) {
  ui.recording_hotkey = data::kNoRecordingRow;
  ui.recording_binding = data::kNoRecordingRow;
  ui.captured_keys.clear();
}

void save_hotkey_keys(HotKeys& hotkeys, HotKeyAction action, std::span<const KeyCode> keys) {
  (void)hotkeys.update([&](data::GlobalHotKeys& h) {
    h.hotkeys.insert_or_assign(action, std::vector<KeyCode>(keys.begin(), keys.end()));
  });
}

void save_binding_keys(Controller& controller, InputControllerAction action,
                       std::span<const KeyCode> keys) {
  (void)controller.update([&](data::InputController& c) {
    c.key_bindings.insert_or_assign(action, std::vector<KeyCode>(keys.begin(), keys.end()));
  });
}

void key_bindings_section(World& world, void (*between)(World&)) {
  ImGui::TextUnformatted("Set Keyboard or Mouse button hotkey");
  for (std::size_t i = 0; i < kHotkeyRows.size(); ++i) hotkey_row(world, HotKeyAction(i));
  ImGui::Separator();
  if (world.resource<data::UiState>().show_hotkey_help) {
    for (const char* line :
         {"Supported modifiers: Ctrl, Alt, Shift, Super", "Click on edit to change the hotkey",
          "Press edit-save to save the hotkey", "Press clear to remove the hotkey"}) {
      ImGui::TextUnformatted(line);
    }
    ImGui::Separator();
  }
  ImGui::PushID("hotkey_footer");
  if (ImGui::Button(with_emoji("\U0001F504 Reset to Defaults"))) {
    auto& hotkeys = world.resource_mut<HotKeys>();
    (void)hotkeys.revert_to_default();
    (void)hotkeys.persist();
  }
  ImGui::SameLine();
  if (ImGui::Button("\u2139 Help")) {
    auto& ui = world.resource_mut<data::UiState>();
    ui.show_hotkey_help = !ui.show_hotkey_help;
  }
  ImGui::PopID();
  ImGui::Separator();
  between(world);
  ImGui::Separator();
  for (const char* line :
       {"These key bindings will only work when you are in RiRidid",
        "Hold a display with Left Mouse and move to move it",
        "Hold a display with Right Mouse and move to rotate it",
        "Hold a display with Left/Right Mouse + KeyBindings to move/rotate it"}) {
    ImGui::TextUnformatted(line);
  }
  ImGui::Separator();
  for (auto action : data::all_input_controller_actions()) binding_row(world, action);
  ImGui::PushID("binding_footer");
  if (ImGui::Button(with_emoji("\U0001F504 Reset to Defaults"))) {
    (void)world.resource_mut<Controller>().revert_to_default();
  }
  ImGui::PopID();
}

}  // namespace xr_stage::controller_ui
