#include "platform/screen_capture.h"

#include "platform/facility_slot.h"
#include "platform/fake/fake_monitors.h"
#include "platform/fake/synthetic_capture.h"
#include "platform/linux/x11_capture.h"

namespace platform {
namespace {

// A fake process captures the fake monitor facility's displays, at about 60 images a second.
std::shared_ptr<ScreenCapture> make_synthetic() {
  auto capture = std::make_shared<SyntheticCapture>();
  for (const auto& monitor : FakeMonitorFacility::standard_monitors()) {
    capture->add_source(CaptureSource::Kind::Monitor, monitor.id, monitor.rect.width,
                        monitor.rect.height, std::chrono::milliseconds(16));
  }
  return capture;
}

detail::FacilitySlot<ScreenCapture>& slot() {
  static detail::FacilitySlot<ScreenCapture> instance(make_synthetic,
                                                      [] { return x11::make_screen_capture(); });
  return instance;
}

}  // namespace

std::shared_ptr<ScreenCapture> screen_capture() { return slot().get(); }

std::shared_ptr<ScreenCapture> set_screen_capture(std::shared_ptr<ScreenCapture> capture) {
  return slot().replace(std::move(capture));
}

}  // namespace platform
