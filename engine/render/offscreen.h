#pragma once
// Drawing without a window, for tests and tools: a camera target image, frames run until every
// pipeline is compiled, and the pixels read back.

#include <tl/expected.hpp>

#include "engine/app/app.h"
#include "engine/assets/assets.h"
#include "engine/render/error.h"
#include "engine/render/image.h"

namespace engine::render {

/// Whether this machine has a Vulkan device at all (asked once per process). Rendering tests
/// skip only when it has none.
bool vulkan_device_available();

/// Adds a camera target image of this size to the app's images.
assets::Handle<Image> add_target_image(app::App& app, std::uint32_t width, std::uint32_t height);
/// Runs frames until one of them drew with every pipeline it asked for (at most `max_frames`);
/// false without a renderer or when the limit is reached.
bool update_until_drawn(app::App& app, int max_frames = 100);
/// The image's pixels as the GPU holds them after the last frame.
tl::expected<ImageData, RenderError> read_image(app::App& app, const assets::Handle<Image>& image);

}  // namespace engine::render
