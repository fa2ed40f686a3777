#pragma once
// The projection format a video's file name announces ("trip_3d_180.mp4"): the lobby's files,
// its recent entries and the items of media servers are known only by name or path.

#include <QString>

#include "app/features/vr_video/vr_types.h"

namespace app::features::vr_video::lobby {

struct NameFormat {
  SphereCoverage coverage = SphereCoverage::full;
  StereoLayout stereo = StereoLayout::mono;
};

/// From the last path component without its extension, lower-cased: `leftRight` for an "sbs",
/// "3d", "3dh", "lr" or "side-by-side" token, `half` for a "180", "vr180" or "180x180" token; a
/// token stands at an end of the name or between "_", "-", ".", blanks, "[" and "]".
NameFormat detectFormatFromName(const QString& pathOrName);

}  // namespace app::features::vr_video::lobby
