#pragma once
// Environment images: an equirectangular HDR image (OpenEXR ".exr" or Radiance ".hdr", either
// name case) decoded, bounded and turned into display bytes for the environment sphere.

#include <cstdint>
#include <filesystem>
#include <span>

#include "engine/render/image.h"
#include "xr_stage/stage_plugins/immersive_environment/load_error.h"

namespace xr_stage::stage_plugins::immersive_environment {

/// Decodes the file by its extension into an RGBA8 image ready for the sphere. The pixel count
/// is checked before any pixel is decoded.
LoadResult<engine::render::Image> load_environment_image(const std::filesystem::path& path,
                                                         const LoadLimits& limits = {});

/// Linear HDR colour (`channels` floats a pixel, 3 or 4; alpha is ignored) to display bytes:
/// clamped to 0..1 and sRGB-encoded, opaque. Not-a-number counts as 0.
engine::render::Image hdr_to_display(std::uint32_t width, std::uint32_t height,
                                     std::span<const float> pixels, int channels);

}  // namespace xr_stage::stage_plugins::immersive_environment
