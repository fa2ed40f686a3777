#include "shared/test_support/xrandr_output_mode.h"

#include <atomic>
#include <string>

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace test_support {

bool set_first_output_mode(Display* display, int width, int height) {
  static std::atomic<int> made{0};
  const Window root = DefaultRootWindow(display);
  XRRScreenResources* resources = XRRGetScreenResources(display, root);
  if (resources == nullptr || resources->noutput == 0 || resources->ncrtc == 0) {
    if (resources != nullptr) XRRFreeScreenResources(resources);
    return false;
  }
  // A name of its own each time: a mode whose name exists cannot be made again.
  std::string name =
      "real-" + std::to_string(width) + "x" + std::to_string(height) + "-" + std::to_string(++made);
  XRRModeInfo info{};
  info.width = static_cast<unsigned>(width);
  info.height = static_cast<unsigned>(height);
  info.hTotal = static_cast<unsigned>(width);
  info.vTotal = static_cast<unsigned>(height);
  info.dotClock = static_cast<unsigned long>(width) * static_cast<unsigned long>(height) * 60;
  info.name = name.data();
  info.nameLength = static_cast<unsigned>(name.size());
  const RRMode mode = XRRCreateMode(display, root, &info);
  XRRAddOutputMode(display, resources->outputs[0], mode);
  XRRFreeScreenResources(resources);
  resources = XRRGetScreenResources(display, root);
  const bool set =
      resources != nullptr &&
      XRRSetCrtcConfig(display, resources, resources->crtcs[0], CurrentTime, 0, 0, mode,
                       RR_Rotate_0, &resources->outputs[0], 1) == RRSetConfigSuccess;
  if (resources != nullptr) XRRFreeScreenResources(resources);
  if (set) XRRSetScreenSize(display, root, width, height, width / 4, height / 4);
  XSync(display, False);
  return set;
}

}  // namespace test_support
