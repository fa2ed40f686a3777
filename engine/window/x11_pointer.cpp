#include "engine/window/x11_pointer.h"

#include <cmath>

#include <X11/Xlib.h>

extern "C" Display* glfwGetX11Display(void);

namespace engine::window {

void warp_x11_pointer(unsigned long window, glm::dvec2 at) {
  Display* display = glfwGetX11Display();
  if (!display || window == 0) return;
  XWarpPointer(display, None, window, 0, 0, 0, 0, static_cast<int>(std::lround(at.x)),
               static_cast<int>(std::lround(at.y)));
  XFlush(display);
}

}  // namespace engine::window
