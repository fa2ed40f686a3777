#pragma once
// A small builder over oneDNN primitives in NHWC: values keep their shapes, weights are reordered
// once into the layout the primitives prefer, and each layer kind of the hand networks is one
// call. A convolution takes what follows it along: a clamp and a residual sum inside its own pass,
// a PReLU as a pass in place right after.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "hands/hand_detection/error.h"
#include "hands/hand_detection/model/network_layers.h"

namespace hand_detection::model {

using Dims = std::vector<std::size_t>;

/// What a convolution's result goes through before it is stored, in this order.
struct ConvolutionAfter {
  static constexpr std::uint32_t kNone = ~std::uint32_t(0);
  float min = -std::numeric_limits<float>::infinity();  // clamp to [min, max] when either is finite
  float max = std::numeric_limits<float>::infinity();
  std::uint32_t add = kNone;                  // a value of the result's shape, summed in
  const std::vector<float>* prelu = nullptr;  // one slope per channel
};

class NetworkGraph {
 public:
  static constexpr float kNoMin = -std::numeric_limits<float>::infinity();
  static constexpr float kNoMax = std::numeric_limits<float>::infinity();
  static constexpr std::uint32_t kNewValue = ConvolutionAfter::kNone;

  using After = ConvolutionAfter;

  /// A graph with `external_values` external inputs and outputs (ids 0 … n - 1).
  static HandResult<NetworkGraph> create(std::uint32_t external_values);
  NetworkGraph(NetworkGraph&&) noexcept;
  NetworkGraph& operator=(NetworkGraph&&) noexcept;
  ~NetworkGraph();

  std::uint32_t external(const Dims& dims, std::uint32_t external_id, bool input);
  /// A value inside the graph, for a result that a later node reads.
  std::uint32_t internal(const Dims& dims) { return value(dims); }
  const Dims& dims(std::uint32_t value) const;

  /// `weight` in [out, in / groups, k, k] order, as the blobs hold it; the result goes into `out`
  /// when one is given.
  std::uint32_t convolution(std::uint32_t x, const ConvSpec& spec, const std::vector<float>& weight,
                            const std::vector<float>& bias, const After& after = {},
                            std::uint32_t out = kNewValue);
  std::uint32_t prelu(std::uint32_t x, const std::vector<float>& alpha);
  std::uint32_t add(std::uint32_t a, std::uint32_t b);
  std::uint32_t max_pool_2x2(std::uint32_t x);
  /// Appends `extra` zero channels after the existing ones.
  std::uint32_t pad_channels(std::uint32_t x, std::size_t extra);
  /// Bilinear ×2 with half-pixel centres (align-corners off).
  std::uint32_t resize_2x(std::uint32_t x);
  /// Mean over rows and columns: [1, H, W, C] → [1, 1, 1, C].
  std::uint32_t global_mean(std::uint32_t x);
  /// x [1, in] × `weight` [in, out] + `bias`, into the value `out` when given.
  std::uint32_t fully_connected(std::uint32_t x, const std::vector<float>& weight,
                                const std::vector<float>& bias, std::uint32_t out);
  std::uint32_t sigmoid(std::uint32_t x, std::uint32_t out);

  /// The first definition that failed, if any.
  const std::string& failure() const { return failure_; }

  /// Makes the graph ready to run, on the calling thread.
  HandResult<void> build();
  /// Binds every external value (in id order) and runs the graph.
  HandResult<void> run(std::span<void* const> externals);

 private:
  struct State;
  NetworkGraph();
  std::uint32_t value(const Dims& dims);
  void fail(const std::string& what);

  std::unique_ptr<State> state_;
  std::string failure_;
};

}  // namespace hand_detection::model
