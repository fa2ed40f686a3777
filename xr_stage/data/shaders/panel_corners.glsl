// Rounded, anti-aliased corners of a panel, shared by the panel materials. The panel spans
// aspect x 1 in its own units; the radius is in units of the panel's height.

// Signed distance to a rounded box of half extents h and radius r (negative inside).
float sd_rounded_box(vec2 p, vec2 h, float r) {
  vec2 q = abs(p) - h + r;
  return length(max(q, vec2(0.0))) + min(max(q.x, q.y), 0.0) - r;
}

// The colour with the corners cut out: fragments beyond the one-pixel fringe are discarded and
// the fringe's alpha ramps down to 0.
vec4 round_corners(vec4 c, vec2 uv, float corner_radius, float aspect) {
  float r0 = max(corner_radius, 0.0);
  if (!(r0 > 0.0)) return c;
  float a = max(aspect, 0.0001);
  vec2 p = vec2((uv.x - 0.5) * a, uv.y - 0.5);
  vec2 h = vec2(0.5 * a, 0.5);
  float r = min(r0, min(h.x, h.y));
  float d = sd_rounded_box(p, h, r);
  float w = fwidth(d);
  if (d > w) discard;
  float e = clamp(0.5 - d / max(w, 0.00001), 0.0, 1.0);
  c.a *= e;
  return c;
}
