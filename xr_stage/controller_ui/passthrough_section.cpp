#include "xr_stage/controller_ui/passthrough_section.h"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_stdlib.h>

namespace xr_stage::controller_ui {

using Settings = persistent_store::Persistent<data::AppSettings>;

namespace {

std::function<std::vector<CameraInfo>()>& lister() {
  static std::function<std::vector<CameraInfo>()> fn;
  return fn;
}

bool is_blank(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Trims ASCII blanks and the Unicode spaces of the Latin-1 and general punctuation blocks.
std::string_view trim(std::string_view text) {
  const auto space_at_front = [](std::string_view t) -> std::size_t {
    if (t.empty()) return 0;
    if (is_blank(static_cast<unsigned char>(t[0]))) return 1;
    if (t.starts_with("\u00A0")) return 2;
    if (t.starts_with("\u3000")) return 3;
    if (t.size() >= 3 && t.substr(0, 2) == "\xE2\x80" &&
        ((static_cast<unsigned char>(t[2]) >= 0x80 && static_cast<unsigned char>(t[2]) <= 0x8A) ||
         t[2] == '\xA8' || t[2] == '\xA9' || t[2] == '\xAF'))
      return 3;
    return 0;
  };
  const auto space_at_back = [](std::string_view t) -> std::size_t {
    if (t.empty()) return 0;
    if (is_blank(static_cast<unsigned char>(t.back()))) return 1;
    if (t.ends_with("\u00A0")) return 2;
    if (t.ends_with("\u3000")) return 3;
    if (t.size() >= 3) {
      const auto tail = t.substr(t.size() - 3);
      const auto last = static_cast<unsigned char>(tail[2]);
      if (tail.substr(0, 2) == "\xE2\x80" &&
          ((last >= 0x80 && last <= 0x8A) || last == 0xA8 || last == 0xA9 || last == 0xAF))
        return 3;
    }
    return 0;
  };
  while (auto n = space_at_front(text)) text.remove_prefix(n);
  while (auto n = space_at_back(text)) text.remove_suffix(n);
  return text;
}

}  // namespace

std::vector<CameraInfo> list_cameras() { return lister() ? lister()() : std::vector<CameraInfo>{}; }
void set_camera_lister(std::function<std::vector<CameraInfo>()> fn) { lister() = std::move(fn); }

void CameraCache::refill_if_empty(double now) {
  if (!cameras.empty()) return;
  if (listed_at && now - *listed_at < 1.0) return;
  refresh(now);
}

void CameraCache::refresh(double now) {
  cameras = list_cameras();
  listed_at = now;
}

std::string camera_entry_label(const CameraInfo& camera) {
  return fmt::format("[{}] {}{}", camera.index, camera.name,
                     camera.is_external ? " (external)" : "");
}

void set_passthrough_camera(Settings& settings, std::string_view choice) {
  const std::string_view trimmed = trim(choice);
  (void)settings.update([&](data::AppSettings& s) {
    s.passthrough_camera_uid =
        trimmed.empty() ? std::nullopt : std::optional<std::string>(std::string(trimmed));
    s.passthrough_camera_id.reset();
  });
}

void passthrough_section(Settings& settings, CameraCache& cache, double now) {
  bool enabled = settings.get().passthrough_enabled;
  if (ImGui::Checkbox("Enable passthrough", &enabled)) {
    (void)settings.update([&](data::AppSettings& s) { s.passthrough_enabled = enabled; });
  }
  ImGui::BeginDisabled(!enabled);
  cache.refill_if_empty(now);
  if (ImGui::Button("Refresh cameras")) cache.refresh(now);
  std::string working = settings.get().passthrough_camera_uid.value_or("usb");
  const std::string unchanged = working;
  if (!cache.cameras.empty()) {
    if (ImGui::BeginCombo("Camera", working.c_str())) {
      if (ImGui::Selectable("Auto (prefer USB/external)", working == "usb") && working != "usb")
        working = "usb";
      for (const auto& camera : cache.cameras) {
        const std::string value = std::to_string(camera.index);
        if (ImGui::Selectable(camera_entry_label(camera).c_str(), working == value) &&
            working != value)
          working = value;
      }
      ImGui::EndCombo();
    }
  } else {
    ImGui::TextUnformatted("No cameras found");
  }
  ImGui::TextUnformatted("Or enter index /dev/videoX / usb:");
  const bool typed = ImGui::InputText("##passthrough_camera", &working);
  if (typed || working != unchanged) set_passthrough_camera(settings, working);
  float fov = settings.get().passthrough_fov_angle;
  if (ImGui::SliderFloat("Passthrough FOV", &fov, 45.0f, 170.0f, "%.1f\u00B0",
                         ImGuiSliderFlags_AlwaysClamp)) {
    (void)settings.update([&](data::AppSettings& s) { s.passthrough_fov_angle = fov; });
  }
  ImGui::EndDisabled();
}

}  // namespace xr_stage::controller_ui
