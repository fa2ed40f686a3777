#include "app/features/display_setup/ultrawide_outline.h"

#include <algorithm>

namespace app::features::display_setup {

QPointF quad_point(QPointF p0, QPointF p1, QPointF p2, double t) {
  const double u = 1.0 - t;
  return u * u * p0 + 2.0 * u * t * p1 + t * t * p2;
}

Outline ultrawide_outline(double w, double h) {
  const double r = std::clamp(0.16 * std::min(w, h), 4.0, 16.0);
  const QPointF top_mid(w / 2, 0.3 * h);
  const QPointF bottom_mid(w / 2, 0.7 * h);
  const double t0 = w > 0 ? r / w : 0.0;
  const double t1 = 1.0 - t0;
  const auto top = [&](double t) { return quad_point({0, 0}, top_mid, {w, 0}, t); };
  const auto bottom = [&](double t) { return quad_point({w, h}, bottom_mid, {0, h}, t); };
  Outline o;
  o.start = {0, r};
  o.segments = {
      {false, {0, 0}, top(t0)},    {false, top_mid, top(t1)},   {false, {w, 0}, {w, r}},
      {true, {}, {w, h - r}},      {false, {w, h}, bottom(t0)}, {false, bottom_mid, bottom(t1)},
      {false, {0, h}, {0, h - r}}, {true, {}, {0, r}},
  };
  return o;
}

QVariantList ultrawide_outline_numbers(double width, double height) {
  const Outline o = ultrawide_outline(width, height);
  QVariantList out{o.start.x(), o.start.y()};
  for (const auto& s : o.segments) {
    const QPointF control = s.line ? s.end : s.control;
    out << control.x() << control.y() << s.end.x() << s.end.y();
  }
  return out;
}

}  // namespace app::features::display_setup
