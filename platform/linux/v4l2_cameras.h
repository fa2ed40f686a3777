#pragma once
// The cameras facility over V4L2 through libv4l2, which converts every capture format to BGR24.

#include <memory>

#include "platform/cameras.h"

namespace platform::v4l2 {

/// Lists the capture-capable /dev/video* nodes (name: the driver's card text, link: the node).
std::shared_ptr<CamerasFacility> make_cameras_facility();

}  // namespace platform::v4l2
