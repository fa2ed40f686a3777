#include "xr_stage/stage_plugins/gpu_capture.h"

#include <algorithm>

#include "shared/common_kox/logging/logging.h"

namespace xr_stage::stage_plugins {
namespace {

auto& log() {
  static auto logger = common_kox::logging::logger("xr_stage::gpu_capture");
  return logger;
}

}  // namespace

void GpuCaptureRegistry::add(ImageId image, std::unique_ptr<CaptureStream> stream) {
  streams_.emplace_back(image, std::move(stream));
}

std::size_t GpuCaptureRegistry::remove_for_image(ImageId image) {
  const auto before = streams_.size();
  std::erase_if(streams_, [&](const auto& s) { return s.first == image; });
  return before - streams_.size();
}

void GpuCaptureRegistry::stop_all() {
  if (streams_.empty()) return;
  log()->info("Stopping {} GPU capture stream(s)", streams_.size());
  streams_.clear();
}

void GpuCapturePlugin::build(engine::app::App& app) { app.init_resource<GpuCaptureRegistry>(); }

}  // namespace xr_stage::stage_plugins
