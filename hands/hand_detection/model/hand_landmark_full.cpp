#include "hands/hand_detection/model/hand_landmark_full.h"

#include <algorithm>
#include <map>

#include <fmt/format.h>

#include "hands/hand_detection/model/embedded_weights.h"
#include "hands/hand_detection/model/network_graph.h"
#include "hands/hand_detection/model/network_loading.h"

namespace hand_detection::model::hand_landmark_full {
namespace {

enum : std::uint32_t { kInput, kLandmarks, kPresence, kHandedness, kWorld, kExternals };

class LandmarkBackend final : public NetworkBackend {
 public:
  explicit LandmarkBackend(NetworkGraph graph)
      : graph_(std::move(graph)),
        input_(kInputSide * kInputSide * 3 + kSlack),
        landmarks_(63 + kSlack),
        presence_(1 + kSlack),
        handedness_(1 + kSlack),
        world_(63 + kSlack) {}

  HandResult<std::vector<std::span<const float>>> forward(
      std::span<const float> input, std::span<const std::size_t, 4> shape) override {
    if (shape[0] != 1 || shape[1] != kInputSide || shape[2] != kInputSide || shape[3] != 3 ||
        input.size() != kInputSide * kInputSide * 3) {
      return message_error("the landmark network takes one 224×224×3 image");
    }
    std::copy(input.begin(), input.end(), input_.begin());
    void* const externals[kExternals] = {input_.data(), landmarks_.data(), presence_.data(),
                                         handedness_.data(), world_.data()};
    if (auto ran = graph_.run(externals); !ran) return tl::unexpected(ran.error());
    const std::span<const float> landmarks(landmarks_.data(), 63);
    const std::span<const float> presence(presence_.data(), 1);
    const std::span<const float> handedness(handedness_.data(), 1);
    const std::span<const float> world(world_.data(), 63);
    return std::vector<std::span<const float>>{landmarks, presence, handedness, world};
  }

 private:
  static constexpr std::size_t kSlack = 16;
  NetworkGraph graph_;
  std::vector<float> input_, landmarks_, presence_, handedness_, world_;
};

HandResult<NetworkGraph> build_graph(const std::map<std::string, std::vector<float>>& p) {
  auto made = NetworkGraph::create(kExternals);
  if (!made) return tl::unexpected(made.error());
  auto& g = *made;
  const auto& layers = landmark_layers();
  const auto& unclamped = landmark_unclamped_layers();
  const auto& residuals = landmark_residuals();
  std::map<std::string, std::uint32_t> inputs_of;  // each layer's input, for the residual sums
  auto x = g.external({1, kInputSide, kInputSide, 3}, kInput, true);
  for (int n = 1; n <= 47; ++n) {
    const auto name = fmt::format("conv2d{}", n);
    inputs_of[name] = x;
    const bool clamp = std::find(unclamped.begin(), unclamped.end(), name) == unclamped.end();
    NetworkGraph::After after;
    if (clamp) {
      after.min = 0.0f;
      after.max = 6.0f;
    }
    // A residual sum goes into the convolution that produces its other half.
    for (const auto& [from, to] : residuals) {
      if (to == name) after.add = inputs_of.at(from);
    }
    x = g.convolution(x, convolution(layers, name), p.at(name + ".weight"), p.at(name + ".bias"),
                      after);
  }
  const auto pooled = g.global_mean(x);
  g.fully_connected(pooled, p.at("constant35"), p.at("constant96"),
                    g.external({1, 63}, kLandmarks, false));
  const auto presence =
      g.fully_connected(pooled, p.at("constant60"), p.at("constant86"), g.internal({1, 1}));
  g.sigmoid(presence, g.external({1, 1}, kPresence, false));
  const auto handedness =
      g.fully_connected(pooled, p.at("constant72"), p.at("constant91"), g.internal({1, 1}));
  g.sigmoid(handedness, g.external({1, 1}, kHandedness, false));
  g.fully_connected(pooled, p.at("constant17"), p.at("constant97"),
                    g.external({1, 63}, kWorld, false));
  if (!g.failure().empty()) return message_error(g.failure());
  return std::move(*made);
}

}  // namespace

HandResult<RuntimeModel> from_blob(std::span<const std::uint8_t> blob,
                                   std::shared_ptr<WorkerPool> pool) {
  auto parameters = load_network_parameters(blob, landmark_layers());
  if (!parameters) return tl::unexpected(parameters.error());
  auto graph = build_graph(*parameters);
  if (!graph) return tl::unexpected(graph.error());
  if (auto built = graph->build(); !built) return tl::unexpected(built.error());
  RuntimeModel model;
  model.variant = ModelVariant::Landmark;
  model.model = std::make_unique<LandmarkBackend>(std::move(*graph));
  model.input_shape = {1, kInputSide, kInputSide, 3};
  model.output_shapes = {{1, 63}, {1, 1}, {1, 1}, {1, 63}};
  model.device = ComputeDevice{std::move(pool)};
  if (auto warm = warm_up(model); !warm) return tl::unexpected(warm.error());
  return model;
}

HandResult<RuntimeModel> from_embedded(std::shared_ptr<WorkerPool> pool) {
  return from_blob(landmark_weight_blob(), std::move(pool));
}

}  // namespace hand_detection::model::hand_landmark_full
