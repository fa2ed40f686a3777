#pragma once
// A loaded network with its shapes and device, and the one call that runs it on a float buffer and
// copies its outputs into the caller's buffers.

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "hands/hand_detection/error.h"
#include "hands/hand_detection/worker_pool.h"

namespace hand_detection {

/// What actually computes a network: the generated oneDNN graph, or a scripted stand-in in tests.
class NetworkBackend {
 public:
  virtual ~NetworkBackend() = default;
  /// Runs the forward pass on an NHWC input of shape `shape`; the outputs, in output order, stay
  /// valid until the next call.
  virtual HandResult<std::vector<std::span<const float>>> forward(
      std::span<const float> input, std::span<const std::size_t, 4> shape) = 0;
};

/// The CPU the networks run on: its worker pool.
struct ComputeDevice {
  std::shared_ptr<WorkerPool> pool;
};

enum class ModelVariant { Palm, Landmark };

struct RuntimeModel {
  ModelVariant variant = ModelVariant::Palm;
  std::unique_ptr<NetworkBackend> model;
  std::vector<std::size_t> input_shape;
  std::vector<std::vector<std::size_t>> output_shapes;
  ComputeDevice device;

  /// A copy of output `index`'s shape; an index past the outputs is a `Message` error.
  HandResult<std::vector<std::size_t>> output_shape(std::size_t index) const;
};

/// Runs `model` on `input` (NHWC, the first four entries of `shape`) and copies each output into
/// the buffer of the same position, which must have the output's length. Checks, in order: the
/// input length, the number of buffers (palm 2, landmark 4), then each output's length.
HandResult<void> run_model(const RuntimeModel& model, std::span<const std::size_t> shape,
                           std::span<const float> input, std::span<const std::span<float>> outputs);

}  // namespace hand_detection
