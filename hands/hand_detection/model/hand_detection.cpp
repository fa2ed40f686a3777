#include "hands/hand_detection/model/hand_detection.h"

#include <algorithm>
#include <map>

#include <fmt/format.h>

#include "hands/hand_detection/model/embedded_weights.h"
#include "hands/hand_detection/model/network_graph.h"
#include "hands/hand_detection/model/network_loading.h"

namespace hand_detection::model::hand_detection {
namespace {

// External values: the input, then the four head outputs.
enum : std::uint32_t { kInput, kRegress12, kScore12, kRegress24, kScore24, kExternals };

constexpr std::size_t kCells24 = 24 * 24 * 2;  // rows of the 24×24 level

class PalmBackend final : public NetworkBackend {
 public:
  explicit PalmBackend(NetworkGraph graph)
      : graph_(std::move(graph)),
        input_(kInputSide * kInputSide * 3 + kSlack),
        regress12_(864 * kValuesPerAnchor + kSlack),
        score12_(864 + kSlack),
        regress24_(kCells24 * kValuesPerAnchor + kSlack),
        score24_(kCells24 + kSlack),
        boxes_(kAnchors * kValuesPerAnchor),
        scores_(kAnchors) {}

  HandResult<std::vector<std::span<const float>>> forward(
      std::span<const float> input, std::span<const std::size_t, 4> shape) override {
    if (shape[0] != 1 || shape[1] != kInputSide || shape[2] != kInputSide || shape[3] != 3 ||
        input.size() != kInputSide * kInputSide * 3) {
      return message_error("the palm network takes one 192×192×3 image");
    }
    std::copy(input.begin(), input.end(), input_.begin());
    void* const externals[kExternals] = {input_.data(), regress12_.data(), score12_.data(),
                                         regress24_.data(), score24_.data()};
    if (auto ran = graph_.run(externals); !ran) return tl::unexpected(ran.error());
    // The 24×24 level's rows come first, then the 12×12 level's.
    auto boxes = std::copy_n(regress24_.begin(), kCells24 * kValuesPerAnchor, boxes_.begin());
    std::copy_n(regress12_.begin(), 864 * kValuesPerAnchor, boxes);
    auto scores = std::copy_n(score24_.begin(), kCells24, scores_.begin());
    std::copy_n(score12_.begin(), 864, scores);
    return std::vector<std::span<const float>>{boxes_, scores_};
  }

 private:
  // Room past the end, which vector loads may touch.
  static constexpr std::size_t kSlack = 16;
  NetworkGraph graph_;
  std::vector<float> input_, regress12_, score12_, regress24_, score24_, boxes_, scores_;
};

HandResult<NetworkGraph> build_graph(const std::map<std::string, std::vector<float>>& p) {
  auto made = NetworkGraph::create(kExternals);
  if (!made) return tl::unexpected(made.error());
  auto& g = *made;
  const auto& layers = palm_layers();
  using After = NetworkGraph::After;
  const auto conv = [&](std::uint32_t x, int n, const After& after = {}) {
    const auto name = fmt::format("conv2d{}", n);
    return g.convolution(x, convolution(layers, name), p.at(name + ".weight"), p.at(name + ".bias"),
                         after);
  };
  const auto slopes = [&](int n) { return &p.at(fmt::format("prelu{}.alpha", n)); };
  int c = 2;  // next convolution
  int a = 2;  // next PReLU
  // Each block's second convolution also sums in the skip path and applies the PReLU.
  const auto block = [&](std::uint32_t x, std::uint32_t skip) {
    const auto depthwise = conv(x, c);
    const auto y = conv(depthwise, c + 1, After{.add = skip, .prelu = slopes(a++)});
    c += 2;
    return y;
  };
  const auto residual = [&](std::uint32_t x) { return block(x, x); };
  const auto downsample = [&](std::uint32_t x, std::size_t out) {
    auto skip = g.max_pool_2x2(x);
    const auto in = g.dims(x)[3];
    if (out > in) skip = g.pad_channels(skip, out - in);
    return block(x, skip);
  };
  const auto stage = [&](std::uint32_t x) {
    for (int i = 0; i < 4; ++i) x = residual(x);
    return x;
  };
  const auto input = g.external({1, kInputSide, kInputSide, 3}, kInput, true);
  auto x = conv(input, 1, After{.prelu = slopes(1)});
  x = stage(x);
  x = stage(downsample(x, 64));
  const auto f24 = stage(downsample(x, 128));
  const auto f12 = stage(downsample(f24, 256));
  x = stage(downsample(f12, 256));
  // Pyramid: 6×6 → 12×12, merged with F12 (no activation after the sum).
  x = g.add(conv(g.resize_2x(x), 50, After{.prelu = slopes(26)}), f12);
  c = 51;
  a = 27;
  const auto g12 = residual(residual(x));
  const auto regress12 = g.external({1, 12, 12, 108}, kRegress12, false);
  const auto score12 = g.external({1, 12, 12, 6}, kScore12, false);
  const auto head = [&](std::uint32_t from, int n, std::uint32_t out) {
    const auto name = fmt::format("conv2d{}", n);
    const auto& spec = convolution(layers, name);
    // The head writes straight into its external output.
    return g.convolution(from, spec, p.at(name + ".weight"), p.at(name + ".bias"), {}, out);
  };
  head(g12, 55, regress12);
  head(g12, 56, score12);
  x = g.add(conv(g.resize_2x(g12), 57, After{.prelu = slopes(29)}), f24);
  c = 58;
  a = 30;
  const auto g24 = residual(residual(x));
  head(g24, 62, g.external({1, 24, 24, 36}, kRegress24, false));
  head(g24, 63, g.external({1, 24, 24, 2}, kScore24, false));
  if (!g.failure().empty()) return message_error(g.failure());
  return std::move(*made);
}

}  // namespace

HandResult<RuntimeModel> from_blob(std::span<const std::uint8_t> blob,
                                   std::shared_ptr<WorkerPool> pool) {
  auto parameters = load_network_parameters(blob, palm_layers());
  if (!parameters) return tl::unexpected(parameters.error());
  auto graph = build_graph(*parameters);
  if (!graph) return tl::unexpected(graph.error());
  if (auto built = graph->build(); !built) return tl::unexpected(built.error());
  RuntimeModel model;
  model.variant = ModelVariant::Palm;
  model.model = std::make_unique<PalmBackend>(std::move(*graph));
  model.input_shape = {1, kInputSide, kInputSide, 3};
  model.output_shapes = {{1, kAnchors, kValuesPerAnchor}, {1, kAnchors, 1}};
  model.device = ComputeDevice{std::move(pool)};
  if (auto warm = warm_up(model); !warm) return tl::unexpected(warm.error());
  return model;
}

HandResult<RuntimeModel> from_embedded(std::shared_ptr<WorkerPool> pool) {
  return from_blob(palm_weight_blob(), std::move(pool));
}

}  // namespace hand_detection::model::hand_detection
