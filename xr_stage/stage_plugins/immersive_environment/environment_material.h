#pragma once
// The environment sphere's material: an equirectangular image looked up by direction from the
// sphere's centre, unlit, both faces drawn, behind everything else.

#include <cstdint>

#include <glm/glm.hpp>

#include "engine/assets/assets.h"
#include "engine/render/image.h"
#include "engine/render/material.h"

namespace xr_stage::stage_plugins::immersive_environment {

/// The shaders' uniform block (16 bytes).
struct EnvironmentSphereParams {
  glm::vec4 tint{1.0f};
};
static_assert(sizeof(EnvironmentSphereParams) == 16);

struct EnvironmentSphereMaterial {
  EnvironmentSphereParams params;
  engine::assets::Handle<engine::render::Image> image;

  static engine::render::ShaderRef shader();
  static constexpr std::uint32_t texture_count = 1;
  engine::render::MaterialData describe() const;
};

/// Radius of the environment sphere.
inline constexpr float kEnvironmentSphereRadius = 1000.0f;

}  // namespace xr_stage::stage_plugins::immersive_environment
