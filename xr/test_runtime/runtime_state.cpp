#include "xr/test_runtime/runtime_state.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

namespace xr::test_runtime {

namespace {

XrVersion version_of(const nlohmann::json& v) {
  return XR_MAKE_VERSION(v.at(0).get<std::uint16_t>(), v.at(1).get<std::uint16_t>(),
                         v.size() > 2 ? v.at(2).get<std::uint32_t>() : 0u);
}

}  // namespace

bool parse_config(const std::string& text, Config& out, std::string* error) {
  try {
    const auto j = nlohmann::json::parse(text);
    Config c;
    if (j.contains("extensions")) c.extensions = j["extensions"].get<std::vector<std::string>>();
    if (j.contains("vulkan")) {
      const auto& v = j["vulkan"];
      if (v.contains("min")) c.vulkan_min = version_of(v["min"]);
      if (v.contains("max")) c.vulkan_max = version_of(v["max"]);
    }
    if (j.contains("system_name")) c.system_name = j["system_name"].get<std::string>();
    if (j.contains("view_configurations")) {
      c.view_configurations.clear();
      for (const auto& v : j["view_configurations"]) {
        c.view_configurations.push_back(static_cast<XrViewConfigurationType>(v.get<int>()));
      }
    }
    if (j.contains("views")) {
      c.views.clear();
      for (const auto& v : j["views"]) {
        ViewConfig view;
        view.width = v.value("width", view.width);
        view.height = v.value("height", view.height);
        view.max_width = v.value("max_width", view.max_width);
        view.max_height = v.value("max_height", view.max_height);
        c.views.push_back(view);
      }
    }
    if (j.contains("blend_modes")) {
      c.blend_modes.clear();
      for (const auto& v : j["blend_modes"]) {
        c.blend_modes.push_back(static_cast<XrEnvironmentBlendMode>(v.get<int>()));
      }
    }
    if (j.contains("formats")) c.formats = j["formats"].get<std::vector<std::int64_t>>();
    if (j.contains("script")) c.auto_script = j["script"].get<std::string>() != "manual";
    c.exit_after_frames = j.value("exit_after_frames", std::uint64_t{0});
    c.record_dir = j.value("record_dir", std::string());
    if (j.contains("poses")) {
      std::vector<ViewPose> poses;
      for (const auto& p : j["poses"]) {
        ViewPose v;
        if (p.contains("orientation")) {
          const auto q = p["orientation"].get<std::vector<float>>();
          v.orientation = {q.at(0), q.at(1), q.at(2), q.at(3)};
        }
        if (p.contains("position")) {
          const auto t = p["position"].get<std::vector<float>>();
          v.position = {t.at(0), t.at(1), t.at(2)};
        }
        if (p.contains("fov")) {
          const auto f = p["fov"].get<std::vector<float>>();
          v.fov = {f.at(0), f.at(1), f.at(2), f.at(3)};
        }
        poses.push_back(v);
      }
      c.poses = std::move(poses);
    }
    for (const auto& step : j.value("action_script", nlohmann::json::array())) {
      Config::ScriptStep made;
      made.frame = step.value("frame", std::uint64_t{0});
      made.action = step.at("action").get<std::string>();
      if (step.contains("value")) {
        const auto& v = step["value"];
        if (v.is_array()) {
          made.value.vector = {v.at(0).get<float>(), v.at(1).get<float>()};
        } else if (v.is_boolean()) {
          made.value.value = v.get<bool>() ? 1.0f : 0.0f;
        } else {
          made.value.value = v.get<float>();
        }
      }
      if (step.contains("orientation")) {
        const auto q = step["orientation"].get<std::vector<float>>();
        made.value.pose.orientation = {q.at(0), q.at(1), q.at(2), q.at(3)};
      }
      if (step.contains("position")) {
        const auto p = step["position"].get<std::vector<float>>();
        made.value.pose.position = {p.at(0), p.at(1), p.at(2)};
      }
      c.action_script.push_back(std::move(made));
    }
    if (j.contains("hands")) {
      for (const auto& [side, hand] : j["hands"].items()) {
        const auto p = hand.value("position", std::vector<float>{0.0f, 0.0f, 0.0f});
        c.hands[side == "left" ? XR_HAND_LEFT_EXT : XR_HAND_RIGHT_EXT] =
            hand_at({p.at(0), p.at(1), p.at(2)}, hand.value("active", true));
      }
    }
    out = std::move(c);
    return true;
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return false;
  }
}

State& state() {
  static State* s = [] {
    auto* made = new State();  // lives as long as the process: the loader may call us late
    if (const char* path = std::getenv("ORVELXR_TEST_RUNTIME_CONFIG")) {
      std::ifstream in(path);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      (void)parse_config(text, made->config, nullptr);
      if (made->config.poses) made->views = *made->config.poses;
      made->hands = made->config.hands;
    }
    return made;
  }();
  return *s;
}

std::optional<XrResult> enter(State& s, const char* function) {
  s.calls.emplace_back(function);
  auto it = s.injected.find(function);
  if (it == s.injected.end()) return std::nullopt;
  const XrResult result = it->second.first;
  if (--it->second.second <= 0) s.injected.erase(it);
  return result;
}

void queue_state(State& s, XrSession session, XrSessionState next) {
  XrEventDataBuffer buffer{XR_TYPE_EVENT_DATA_BUFFER};
  auto* e = reinterpret_cast<XrEventDataSessionStateChanged*>(&buffer);
  e->type = XR_TYPE_EVENT_DATA_SESSION_STATE_CHANGED;
  e->next = nullptr;
  e->session = session;
  e->state = next;
  e->time = s.clock;
  s.events.push_back(buffer);
  if (auto it = s.sessions.find(session); it != s.sessions.end()) it->second.state = next;
}

void write_record(const State& s) {
  if (s.config.record_dir.empty()) return;
  const std::filesystem::path dir(s.config.record_dir);
  {
    std::ofstream calls(dir / "calls.txt", std::ios::trunc);
    for (const auto& c : s.calls) calls << c << '\n';
  }
  if (!s.last_frame || s.last_frame->layers.empty()) return;
  // Both layers side by side, left eye first, as a binary PPM.
  const auto& f = *s.last_frame;
  std::ofstream ppm(dir / "frame.ppm", std::ios::binary | std::ios::trunc);
  ppm << "P6\n" << f.width * f.layers.size() << ' ' << f.height << "\n255\n";
  for (std::uint32_t y = 0; y < f.height; ++y) {
    for (const auto& layer : f.layers) {
      for (std::uint32_t x = 0; x < f.width; ++x) {
        const auto* p = &layer[(static_cast<std::size_t>(y) * f.width + x) * 4];
        ppm.write(reinterpret_cast<const char*>(p), 3);
      }
    }
  }
}

}  // namespace xr::test_runtime
