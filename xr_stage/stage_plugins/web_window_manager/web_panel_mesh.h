#pragma once
// The bent meshes of web-app windows. Unlike monitor panels (panel_geometry), a web window carries
// no half turn: its surface faces +z and its side edges bend towards +z, around a camera that the
// window's +z axis points at.

#include "engine/mesh/mesh.h"

namespace xr_stage::stage_plugins::web_window_manager {

/// A surface of `width` × `height` world units bent through π × `curvature` (clamped to 0 to 1)
/// about y; below a curvature of 0.001 the four-corner plane. Texture row v = 0 is the top edge.
engine::mesh::Mesh curved_panel_mesh(float width, float height, float curvature);

/// A chrome bar with rounded ends, bent over its own length (111 vertices, 128 triangles);
/// texture row v = 0 is the bottom edge.
engine::mesh::Mesh curved_pill_mesh(float length, float thickness, float curvature);

}  // namespace xr_stage::stage_plugins::web_window_manager
