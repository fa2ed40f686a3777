#include "hands/hand_detection/math/nms.h"

#include <algorithm>
#include <numeric>

namespace hand_detection::math {

std::vector<MergedBox> weighted_nms(const std::vector<std::array<double, 4>>& boxes,
                                    const std::vector<double>& scores, double iou_threshold,
                                    std::size_t max_kept) {
  std::vector<MergedBox> kept;
  const std::size_t n = std::min(boxes.size(), scores.size());
  if (n == 0) return kept;
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return scores[a] > scores[b]; });
  std::vector<double> areas(n);
  for (std::size_t i = 0; i < n; ++i) {
    const auto& b = boxes[i];
    areas[i] = std::max(b[2] - b[0], 0.0) * std::max(b[3] - b[1], 0.0);
  }
  std::vector<bool> suppressed(n, false);
  for (std::size_t p = 0; p < n; ++p) {
    if (suppressed[p]) continue;
    const std::size_t c = order[p];
    const auto& best = boxes[c];
    const double f = scores[c];
    std::array<double, 4> sum{f * best[0], f * best[1], f * best[2], f * best[3]};
    double weight = f;
    for (std::size_t q = p + 1; q < n; ++q) {
      if (suppressed[q]) continue;
      const std::size_t o = order[q];
      const auto& other = boxes[o];
      const double w = std::max(std::min(best[2], other[2]) - std::max(best[0], other[0]), 0.0);
      const double h = std::max(std::min(best[3], other[3]) - std::max(best[1], other[1]), 0.0);
      const double inter = w * h;
      const double iou = inter / (areas[c] + areas[o] - inter + 1e-7);
      if (iou > iou_threshold) {
        suppressed[q] = true;
        for (int k = 0; k < 4; ++k) sum[std::size_t(k)] += scores[o] * other[std::size_t(k)];
        weight += scores[o];
      }
    }
    kept.push_back({sum[0] / weight, sum[1] / weight, sum[2] / weight, sum[3] / weight, c, f});
    if (kept.size() >= max_kept) break;
  }
  return kept;
}

}  // namespace hand_detection::math
