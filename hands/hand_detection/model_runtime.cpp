#include "hands/hand_detection/model_runtime.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

namespace hand_detection {
namespace {

HandResult<void> read_output(std::span<const float> tensor, std::span<float> buffer) {
  if (tensor.size() != buffer.size()) {
    return message_error(
        fmt::format("output size mismatch: the network gives {} values, the buffer holds {}",
                    tensor.size(), buffer.size()));
  }
  std::copy(tensor.begin(), tensor.end(), buffer.begin());
  return {};
}

}  // namespace

HandResult<std::vector<std::size_t>> RuntimeModel::output_shape(std::size_t index) const {
  if (index >= output_shapes.size()) {
    return message_error(fmt::format("model has no output with index {}", index));
  }
  return output_shapes[index];
}

HandResult<void> run_model(const RuntimeModel& model, std::span<const std::size_t> shape,
                           std::span<const float> input,
                           std::span<const std::span<float>> outputs) {
  if (shape.size() < 4) {
    return message_error(fmt::format("input shape needs 4 entries, got {}", shape.size()));
  }
  const std::array<std::size_t, 4> dims{shape[0], shape[1], shape[2], shape[3]};
  const std::size_t expected = dims[0] * dims[1] * dims[2] * dims[3];
  if (input.size() != expected) {
    return message_error(fmt::format("input size mismatch: received {} values, expected {}",
                                     input.size(), expected));
  }
  const bool palm = model.variant == ModelVariant::Palm;
  const std::size_t needed = palm ? 2 : 4;
  if (outputs.size() != needed) {
    return message_error(
        fmt::format("the {} network needs {} output buffers", palm ? "palm" : "landmark", needed));
  }
  if (!model.model) return message_error("the network is not loaded");
  auto tensors = model.model->forward(input, std::span<const std::size_t, 4>(dims));
  if (!tensors) return tl::unexpected(tensors.error());
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    if (i >= tensors->size()) {
      return message_error(
          fmt::format("the network gave {} outputs, expected {}", tensors->size(), outputs.size()));
    }
    if (auto read = read_output((*tensors)[i], outputs[i]); !read) return read;
  }
  return {};
}

}  // namespace hand_detection
