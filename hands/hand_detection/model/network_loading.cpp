#include "hands/hand_detection/model/network_loading.h"

#include "hands/hand_detection/model/weight_blob.h"

namespace hand_detection::model {

HandResult<std::map<std::string, std::vector<float>>> load_network_parameters(
    std::span<const std::uint8_t> blob, const std::vector<LayerSpec>& layers) {
  constexpr std::string_view kPrefix = "embedded weights failed to load: ";
  auto read = read_weight_blob(blob);
  if (!read) return message_error(std::string(kPrefix) + read.error().text);
  const auto wanted = parameters_of(layers);
  auto loaded = load_parameters(*read, wanted);
  if (!loaded) return message_error(std::string(kPrefix) + loaded.error().text);
  std::map<std::string, std::vector<float>> parameters;
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    parameters.emplace(wanted[i].name, std::move((*loaded)[i]));
  }
  return parameters;
}

HandResult<void> warm_up(const RuntimeModel& model) {
  std::size_t count = 1;
  for (const auto d : model.input_shape) count *= d;
  const std::vector<float> zeros(count, 0.0f);
  std::vector<std::vector<float>> outputs;
  std::vector<std::span<float>> buffers;
  for (const auto& shape : model.output_shapes) {
    std::size_t n = 1;
    for (const auto d : shape) n *= d;
    outputs.emplace_back(n);
  }
  for (auto& output : outputs) buffers.emplace_back(output);
  return run_model(model, model.input_shape, zeros, buffers);
}

}  // namespace hand_detection::model
