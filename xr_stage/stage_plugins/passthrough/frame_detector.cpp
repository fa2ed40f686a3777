// The real detector behind FrameDetector, the replaceable builder, and the logged build.

#include "xr_stage/stage_plugins/passthrough/frame_detector.h"

#include <exception>
#include <mutex>
#include <string>
#include <utility>

#include "xr_stage/stage_plugins/passthrough/log.h"

namespace xr_stage::stage_plugins::passthrough {
namespace {

class HandDetectorFrames final : public FrameDetector {
 public:
  explicit HandDetectorFrames(std::unique_ptr<hd::HandDetector> detector)
      : detector_(std::move(detector)) {}
  hd::HandResult<std::vector<hd::TrackedHand>> detect(const hd::CameraFrame& frame) override {
    return detector_->detect(frame);
  }
  void set_config(const hd::DetectorConfig& config) override { detector_->set_config(config); }

 private:
  std::unique_ptr<hd::HandDetector> detector_;
};

hd::HandResult<std::unique_ptr<FrameDetector>> build_real(const hd::DetectorConfig& config) {
  auto detector = hd::HandDetector::create(config);
  if (!detector) return tl::unexpected(detector.error());
  return std::make_unique<HandDetectorFrames>(std::move(*detector));
}

std::mutex builder_mutex;
std::shared_ptr<DetectorBuilder>& builder_slot() {
  static std::shared_ptr<DetectorBuilder> slot;
  return slot;
}

std::shared_ptr<DetectorBuilder> current_builder() {
  std::lock_guard lock(builder_mutex);
  return builder_slot();
}

void report_failure(const std::string& text) {
  hand_tracking_log()->error("Passthrough hand tracking: failed to init detector: {}", text);
}

}  // namespace

std::shared_ptr<DetectorBuilder> set_detector_builder(std::shared_ptr<DetectorBuilder> builder) {
  std::lock_guard lock(builder_mutex);
  return std::exchange(builder_slot(), std::move(builder));
}

std::unique_ptr<FrameDetector> init_hand_detector(const hd::DetectorConfig& config) {
  const auto builder = current_builder();
  try {
    auto built = builder ? (*builder)(config) : build_real(config);
    if (built) return std::move(*built);
    report_failure(built.error().display());
  } catch (const std::exception& e) {
    report_failure(std::string("embedded weights failed to load: ") + e.what());
  }
  return nullptr;
}

}  // namespace xr_stage::stage_plugins::passthrough
