#include "app/features/vr_video/projection.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "app/features/vr_video/player_controller.h"

namespace app::features::vr_video {

namespace {

double finite_or(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

// Everything after the constants; the constants' names are the ones it reads.
constexpr std::string_view kHookBody = R"(vec4 hook() {
    vec2 pos = HOOKED_pos;
    float eye = eye_mode;
    bool split = is_split > 0.5;
    if (split) {
        if (pos.x < 0.5) {
            pos.x = pos.x * 2.0;
        } else {
            pos.x = (pos.x - 0.5) * 2.0;
            if (eye_mode > 0.5 && eye_mode < 1.5) {
                eye = 1.5;
            } else if (eye_mode > 1.5) {
                eye = 2.5;
            }
        }
    }
    float view_w = split ? target_size.x * 0.5 : target_size.x;

    if (coverage_mode > 1.5) {
        float tex_w = HOOKED_size.x;
        float tex_h = HOOKED_size.y;
        if (eye >= 1.8) {
            tex_w = tex_w * 0.5;
        } else if (eye > 0.5 && eye < 1.8) {
            tex_h = tex_h * 0.5;
        }
        float video_aspect = tex_w / max(tex_h, 1.0);
        float view_aspect = view_w / max(target_size.y, 1.0);
        vec2 uv = pos;
        if (view_aspect > video_aspect) {
            uv.x = (uv.x - 0.5) * (view_aspect / video_aspect) + 0.5;
        } else {
            uv.y = (uv.y - 0.5) * (video_aspect / view_aspect) + 0.5;
        }
        if (uv.x < 0.0 || uv.x > 1.0 || uv.y < 0.0 || uv.y > 1.0) {
            return vec4(0.0, 0.0, 0.0, 1.0);
        }
        return HOOKED_tex(pick_eye(uv, eye));
    }

    vec2 ndc = vec2(pos.x * 2.0 - 1.0, 1.0 - pos.y * 2.0);
    float t = tan(radians(fov) * 0.5);
    float aspect = view_w / target_size.y;
    vec3 ray = normalize(vec3(ndc.x * t, ndc.y * t / aspect, 1.0));

    float c = cos(radians(roll));
    float s = sin(radians(roll));
    ray = vec3(c * ray.x - s * ray.y, s * ray.x + c * ray.y, ray.z);
    c = cos(radians(pitch));
    s = sin(radians(pitch));
    ray = vec3(ray.x, c * ray.y + s * ray.z, -s * ray.y + c * ray.z);
    c = cos(radians(yaw));
    s = sin(radians(yaw));
    ray = vec3(c * ray.x + s * ray.z, ray.y, -s * ray.x + c * ray.z);

    float lon = atan(ray.x, ray.z);
    float lat = asin(clamp(ray.y, -1.0, 1.0));
    vec2 uv = vec2(0.5 + lon / (2.0 * PI), 0.5 - lat / PI);
    if (coverage_mode > 0.5) {
        if (lon < -PI * 0.5 || lon > PI * 0.5) {
            return vec4(0.0, 0.0, 0.0, 1.0);
        }
        uv.x = (uv.x - 0.25) * 2.0;
    }
    return HOOKED_tex(pick_eye(uv, eye));
}
)";

// Declared before the hook, which calls it.
constexpr std::string_view kPickEye = R"(vec2 pick_eye(vec2 uv, float eye) {
    if (eye > 0.5 && eye < 1.2) {
        uv.y = uv.y * 0.5;
    } else if (eye >= 1.2 && eye < 1.8) {
        uv.y = 0.5 + uv.y * 0.5;
    } else if (eye >= 1.8 && eye < 2.2) {
        uv.x = uv.x * 0.5;
    } else if (eye >= 2.2) {
        uv.x = 0.5 + uv.x * 0.5;
    }
    return uv;
}

)";

}  // namespace

double wrap_yaw(double degrees) {
  if (!std::isfinite(degrees)) return 0.0;
  double wrapped = std::fmod(degrees, 360.0);
  if (wrapped < 0.0) wrapped += 360.0;
  if (wrapped > 180.0) wrapped -= 360.0;
  return wrapped;
}

ProjectionParams projection_params(double yaw, double pitch, double roll, double fov,
                                   StereoLayout layout, SphereCoverage coverage,
                                   VrDisplayMode mode) {
  // Adding 0.0 turns a negative zero into zero, so that no "-0.000" is written.
  return {wrap_yaw(yaw) + 0.0,
          std::clamp(finite_or(pitch, 0.0), -85.0, 85.0) + 0.0,
          std::clamp(finite_or(roll, 0.0), -180.0, 180.0) + 0.0,
          std::clamp(finite_or(fov, 90.0), 30.0, 130.0),
          layout,
          coverage,
          mode == VrDisplayMode::cardboardSplit};
}

ProjectionParams projection_params(const Vr360PlayerController& controller) {
  const auto fused = controller.fusedOrientation();
  return projection_params(fused.yawDegrees(), fused.pitchDegrees(), fused.rollDegrees(),
                           controller.fov(), controller.stereoLayout(), controller.coverage(),
                           controller.vrDisplayMode());
}

QString hook_shader_text(const ProjectionParams& p) {
  // fmt writes numbers without the locale, so a decimal comma can never reach GLSL.
  std::string text = fmt::format(
      "//!HOOK MAINPRESUB\n"
      "//!BIND HOOKED\n"
      "//!DESC vr360 projection shader\n"
      "\n"
      "const float PI = 3.14159265358979323846;\n"
      "\n"
      "const float yaw = {:.3f};\n"
      "const float pitch = {:.3f};\n"
      "const float roll = {:.3f};\n"
      "const float fov = {:.1f};\n"
      "const float eye_mode = {:.1f};\n"
      "const float coverage_mode = {:.1f};\n"
      "const float is_split = {};\n"
      "\n",
      p.yaw, p.pitch, p.roll, p.fov, static_cast<double>(static_cast<int>(p.layout)),
      static_cast<double>(static_cast<int>(p.coverage)), p.split ? "1.0" : "0.0");
  text += kPickEye;
  text += kHookBody;
  return QString::fromStdString(text);
}

}  // namespace app::features::vr_video
