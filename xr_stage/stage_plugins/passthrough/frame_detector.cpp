// The built-in detector behind FrameDetector, and the logged build.

#include "xr_stage/stage_plugins/passthrough/frame_detector.h"

#include <exception>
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

void report_failure(const std::string& text) {
  hand_tracking_log()->error("Passthrough hand tracking: failed to init detector: {}", text);
}

}  // namespace

DetectorBuilder built_in_detector_builder(std::size_t threads) {
  return [threads](
             const hd::DetectorConfig& config) -> hd::HandResult<std::unique_ptr<FrameDetector>> {
    auto detector = hd::HandDetector::create(config, threads);
    if (!detector) return tl::unexpected(detector.error());
    return std::make_unique<HandDetectorFrames>(std::move(*detector));
  };
}

std::unique_ptr<FrameDetector> init_hand_detector(const DetectorBuilder& build,
                                                  const hd::DetectorConfig& config) {
  try {
    auto built = build(config);
    if (built) return std::move(*built);
    report_failure(built.error().display());
  } catch (const std::exception& e) {
    report_failure(std::string("embedded weights failed to load: ") + e.what());
  }
  return nullptr;
}

}  // namespace xr_stage::stage_plugins::passthrough
