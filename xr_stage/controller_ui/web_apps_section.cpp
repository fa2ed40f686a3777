#include "xr_stage/controller_ui/web_apps_section.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include "engine/gui/wide_glyphs.h"
#include "shared/persistent_store/persistent.h"
#include "xr_stage/controller_ui/web_apps.h"
#include "xr_stage/data/app_triggers.h"

namespace xr_stage::controller_ui {

using engine::ecs::World;
using engine::gui::GuiText;
using engine::gui::with_emoji;
using Settings = persistent_store::Persistent<data::AppSettings>;

namespace {

struct Accent {
  const char* name;
  glm::vec3 rgb;
};
const std::array<Accent, 9> kAccents{{
    {"Blue", {0.26f, 0.52f, 0.96f}},
    {"Red", {0.90f, 0.15f, 0.15f}},
    {"Green", {0.12f, 0.84f, 0.38f}},
    {"Purple", {0.57f, 0.27f, 0.95f}},
    {"Orange", {1.00f, 0.35f, 0.00f}},
    {"Teal", {0.10f, 0.65f, 0.60f}},
    {"Amber", {0.95f, 0.60f, 0.10f}},
    {"Coral", {0.80f, 0.42f, 0.29f}},
    {"Dark", {0.20f, 0.20f, 0.25f}},
}};

std::string_view trim(std::string_view t) {
  const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!t.empty() && space(t.front())) t.remove_prefix(1);
  while (!t.empty() && space(t.back())) t.remove_suffix(1);
  return t;
}

ImU32 colour(glm::vec3 rgb) {
  const auto c = [](float v) { return static_cast<int>(std::clamp(v * 255.0f, 0.0f, 255.0f)); };
  return IM_COL32(c(rgb.r), c(rgb.g), c(rgb.b), 255);
}

void glyph_circle(const std::string& glyph, glm::vec3 rgb, float side, float radius) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const ImVec2 centre(at.x + side / 2, at.y + side / 2);
  ImDrawList& draw = *ImGui::GetWindowDrawList();
  draw.AddCircleFilled(centre, radius, colour(rgb));
  const GuiText shown = with_emoji(glyph);
  const ImVec2 size = ImGui::CalcTextSize(shown);
  draw.AddText(ImVec2(centre.x - size.x / 2, centre.y - size.y / 2), IM_COL32_WHITE, shown);
  ImGui::Dummy(ImVec2(side, side));
}

std::string list_glyph(const data::WebAppDefinition& app) {
  return trim(app.icon_label).empty() ? title_initial(app.title) : app.icon_label;
}

std::string preview_glyph(const data::WebAppForm& form) {
  if (!trim(form.glyph).empty()) return std::string(trim(form.glyph));
  if (!trim(form.title).empty()) return title_initial(trim(form.title));
  if (!trim(form.url).empty())
    return title_initial(derive_web_app_title(normalize_web_app_url(form.url)));
  return "?";
}

std::int64_t now_millis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void editor(World& world, Settings& settings, data::WebAppForm& form) {
  ImGui::TextUnformatted(
      with_emoji(form.editing_id ? "\U0001F58A Edit Web App" : "\u2795 Add Custom Web App"));
  ImGui::BeginChild("web_app_editor", ImVec2(0.0f, 230.0f), true);
  ImGui::TextUnformatted("Website URL:");
  ImGui::SetNextItemWidth(300.0f);
  ImGui::InputTextWithHint("##web_app_url_input", "https://example.com (or domain)", &form.url);
  ImGui::SameLine();
  if (ImGui::Button(with_emoji("\U0001F4CB Paste"))) {
    const char* clip = ImGui::GetClipboardText();
    if (clip && !trim(clip).empty()) form.url = std::string(trim(clip));
  }
  if (ImGui::IsItemHovered())
    ImGui::SetTooltip("Paste URL from clipboard (Cmd+V / Ctrl+V also supported)");
  if (!form.url.empty()) {
    ImGui::SameLine();
    if (ImGui::Button(with_emoji("\U0001F5D1"))) form.url.clear();
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Clear URL");
  }
  ImGui::TextUnformatted("App Title:");
  ImGui::SetNextItemWidth(240.0f);
  ImGui::InputTextWithHint("##web_app_title_input", "e.g. Hacker News (leave blank to auto-detect)",
                           &form.title);
  ImGui::SameLine(0.0f, 12.0f);
  ImGui::TextUnformatted("Icon Glyph / Emoji:");
  ImGui::SameLine();
  ImGui::SetNextItemWidth(120.0f);
  ImGui::InputTextWithHint("##web_app_glyph_input", "e.g. \u26A1, \u2318, or letter", &form.glyph);
  ImGui::TextUnformatted("Accent Color:");
  for (const auto& accent : kAccents) {
    ImGui::SameLine();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::PushID(accent.name);
    if (ImGui::InvisibleButton("swatch", ImVec2(18, 18))) form.color = accent.rgb;
    const bool hovered = ImGui::IsItemHovered();
    if (hovered) ImGui::SetTooltip("%s", accent.name);
    ImGui::PopID();
    const bool selected =
        glm::all(glm::lessThan(glm::abs(form.color - accent.rgb), glm::vec3(0.05f)));
    ImDrawList& draw = *ImGui::GetWindowDrawList();
    const ImVec2 centre(at.x + 9, at.y + 9);
    draw.AddCircleFilled(centre, 8, colour(accent.rgb));
    draw.AddCircle(centre, 8,
                   selected  ? IM_COL32_WHITE
                   : hovered ? IM_COL32(220, 220, 220, 255)
                             : IM_COL32(96, 96, 96, 255),
                   0,
                   selected  ? 2.5f
                   : hovered ? 1.5f
                             : 0.5f);
  }
  ImGui::SameLine(0.0f, 16.0f);
  glyph_circle(preview_glyph(form), form.color, 24.0f, 11.0f);
  ImGui::SameLine();
  ImGui::TextDisabled("Preview");
  if (ImGui::Button(
          with_emoji(form.editing_id ? "\U0001F4BE Update App" : "\u2795 Add App to Space"))) {
    data::AppSettings edited = settings.get();
    if (save_web_app_form(form, edited, now_millis())) {
      (void)settings.update([&](data::AppSettings& s) { s.web_apps = edited.web_apps; });
      world.commands().trigger(data::RefreshAppLauncherTrigger{});
    }
  }
  if (form.editing_id) {
    ImGui::SameLine();
    if (ImGui::Button("\u274C Cancel")) form = data::WebAppForm{};
  }
  if (form.status) {
    ImGui::TextColored(
        form.status_is_error ? ImVec4(1.0f, 0.39f, 0.39f, 1.0f) : ImVec4(0.39f, 0.9f, 0.55f, 1.0f),
        "%s", form.status->c_str());
  }
  ImGui::EndChild();
}

void app_row(const data::WebAppDefinition& app, std::size_t index, std::size_t count,
             WebAppRowActions& actions) {
  ImGui::PushID(static_cast<int>(index));
  glyph_circle(list_glyph(app), app.color_rgb, 26.0f, 12.0f);
  ImGui::SameLine(0.0f, 4.0f);
  ImGui::BeginGroup();
  ImGui::TextUnformatted(app.title.c_str());
  ImGui::TextColored(ImVec4(0.59f, 0.59f, 0.59f, 1.0f), "%s", app.url.c_str());
  ImGui::EndGroup();
  const auto button = [](const char* label, const char* hint) {
    ImGui::SameLine();
    const bool clicked = ImGui::SmallButton(label);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", hint);
    return clicked;
  };
  if (index + 1 < count && button("\u25BC", "Move down in hex grid"))
    actions.move = std::pair{index, index + 1};
  if (index > 0 && button("\u25B2", "Move up in hex grid"))
    actions.move = std::pair{index, index - 1};
  if (button("\u25B6 Launch", "Launch in 3D spatial web window")) actions.launch = app;
  if (button(with_emoji("\U0001F58A Edit"), "Edit this web app")) actions.edit = app;
  if (button(with_emoji("\U0001F5D1 Delete"), "Remove this web app from 3D space"))
    actions.remove = app.id;
  ImGui::PopID();
}

}  // namespace

bool save_web_app_form(data::WebAppForm& form, data::AppSettings& settings,
                       std::int64_t unix_millis) {
  const std::string_view typed = trim(form.url);
  if (typed.empty()) {
    form.status = "Please enter a website URL.";
    form.status_is_error = true;
    return false;
  }
  data::WebAppDefinition app;
  app.url = normalize_web_app_url(typed);
  app.title =
      trim(form.title).empty() ? derive_web_app_title(app.url) : std::string(trim(form.title));
  app.icon_label =
      trim(form.glyph).empty() ? title_initial(app.title) : std::string(trim(form.glyph));
  app.id = form.editing_id ? *form.editing_id : new_web_app_id(app.title, unix_millis);
  app.color_rgb = form.color;
  const bool editing = form.editing_id.has_value();
  const std::string title = app.title;
  data::upsert_web_app(settings, std::move(app), form.editing_id);
  form = data::WebAppForm{};
  form.status = editing ? fmt::format("Updated '{}' successfully!", title)
                        : fmt::format("Added '{}' to web apps!", title);
  return true;
}

bool apply_row_actions(const WebAppRowActions& actions, data::AppSettings& settings,
                       data::WebAppForm& form) {
  bool changed = false;
  if (actions.remove) {
    std::erase_if(settings.web_apps,
                  [&](const data::WebAppDefinition& a) { return a.id == *actions.remove; });
    form.status = "App removed successfully!";
    form.status_is_error = false;
    changed = true;
  }
  if (actions.move) {
    const auto [from, to] = *actions.move;
    if (from < settings.web_apps.size() && to < settings.web_apps.size())
      std::swap(settings.web_apps[from], settings.web_apps[to]);
    changed = true;
  }
  if (actions.edit) {
    form.editing_id = actions.edit->id;
    form.url = actions.edit->url;
    form.title = actions.edit->title;
    form.glyph = actions.edit->icon_label;
    form.color = actions.edit->color_rgb;
    form.status.reset();
  }
  return changed;
}

void web_apps_section(World& world) {
  auto& settings = world.resource_mut<Settings>();
  auto& form = world.resource_mut<data::UiState>().web_app_form;
  ImGui::TextColored(ImVec4(0.7f, 0.7f, 0.7f, 1.0f),
                     "Configure 3D Spatial Web Apps accessible from the App Launcher (Ctrl+N)");
  if (ImGui::Button(with_emoji("\U0001F504 Reset to Defaults"))) {
    (void)settings.update(data::reset_web_apps);
    world.commands().trigger(data::RefreshAppLauncherTrigger{});
    form.status = "Reset to default apps successfully!";
    form.status_is_error = false;
  }
  if (ImGui::IsItemHovered())
    ImGui::SetTooltip("Restore the default set of 12 built-in spatial web apps");
  editor(world, settings, form);

  const auto apps = settings.get().web_apps;
  ImGui::TextUnformatted(fmt::format("Configured Spatial Web Apps ({})", apps.size()).c_str());
  WebAppRowActions actions;
  ImGui::BeginChild("web_apps_scroll_area",
                    ImVec2(0.0f, std::min(340.0f, 40.0f * static_cast<float>(apps.size()) + 8)));
  for (std::size_t i = 0; i < apps.size(); ++i) {
    app_row(apps[i], i, apps.size(), actions);
    ImGui::Separator();
  }
  ImGui::EndChild();
  data::AppSettings edited = settings.get();
  if (apply_row_actions(actions, edited, form)) {
    (void)settings.update([&](data::AppSettings& s) { s.web_apps = edited.web_apps; });
    world.commands().trigger(data::RefreshAppLauncherTrigger{});
  }
  if (actions.launch) world.commands().trigger(data::LaunchWebAppTrigger{*actions.launch});
}

}  // namespace xr_stage::controller_ui
