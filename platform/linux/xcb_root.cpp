#include "platform/linux/xcb_root.h"

#include <cstdlib>

namespace platform::x11 {

Result<XcbRoot> connect_to_root(const std::string& without_display) {
  if (std::getenv("DISPLAY") == nullptr) return fail(ErrorKind::NotSupported, without_display);
  int screen_number = 0;
  xcb_connection_t* connection = xcb_connect(nullptr, &screen_number);
  if (xcb_connection_has_error(connection) != 0) {
    xcb_disconnect(connection);
    return fail(ErrorKind::NotSupported, "cannot connect to the X display");
  }
  auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (int i = 0; i < screen_number && screens.rem > 0; ++i) xcb_screen_next(&screens);
  if (screens.rem == 0) {
    xcb_disconnect(connection);
    return fail(ErrorKind::NotSupported, "the X display has no such screen");
  }
  return XcbRoot{connection, screens.data->root};
}

}  // namespace platform::x11
