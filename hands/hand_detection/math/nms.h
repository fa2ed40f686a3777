#pragma once
// Greedy non-maximum suppression that merges each cluster into its score-weighted mean box.

#include <array>
#include <cstddef>
#include <vector>

namespace hand_detection::math {

/// The merged box, with the index and score of the cluster's best box.
struct MergedBox {
  double x_min = 0.0;
  double y_min = 0.0;
  double x_max = 0.0;
  double y_max = 0.0;
  std::size_t index = 0;
  double score = 0.0;
  bool operator==(const MergedBox&) const = default;
};

/// `boxes` as [x_min, y_min, x_max, y_max], score i for box i; overlap strictly above
/// `iou_threshold` joins a cluster. At most `max_kept`, best first.
std::vector<MergedBox> weighted_nms(const std::vector<std::array<double, 4>>& boxes,
                                    const std::vector<double>& scores, double iou_threshold,
                                    std::size_t max_kept);

}  // namespace hand_detection::math
