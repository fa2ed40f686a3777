#pragma once
// A small builder over an XNNPACK subgraph in NHWC: values keep their shapes, constants keep their
// storage alive for the runtime's life, and each layer kind of the hand networks is one call.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "hands/hand_detection/error.h"
#include "hands/hand_detection/model/network_layers.h"
#include "hands/hand_detection/worker_pool.h"

struct xnn_subgraph;
struct xnn_runtime;

namespace hand_detection::model {

using Dims = std::vector<std::size_t>;

/// Applies XNNPACK's process-wide set-up once; later calls return the first answer.
HandResult<void> initialize_xnnpack();

class XnnGraph {
 public:
  static constexpr float kNoMin = -std::numeric_limits<float>::infinity();
  static constexpr float kNoMax = std::numeric_limits<float>::infinity();

  /// A graph with `external_values` external inputs and outputs (ids 0 … n - 1).
  static HandResult<XnnGraph> create(std::uint32_t external_values);
  XnnGraph(XnnGraph&&) noexcept;
  XnnGraph& operator=(XnnGraph&&) noexcept;
  ~XnnGraph();

  std::uint32_t external(const Dims& dims, std::uint32_t external_id, bool input);
  /// A value inside the graph, for a result that a later node reads.
  std::uint32_t internal(const Dims& dims) { return value(dims); }
  const Dims& dims(std::uint32_t value) const;

  static constexpr std::uint32_t kNewValue = ~std::uint32_t(0);

  /// `weight` in [out, in / groups, k, k] order, as the blobs hold it; the result goes into `out`
  /// when one is given.
  std::uint32_t convolution(std::uint32_t x, const ConvSpec& spec, const std::vector<float>& weight,
                            const std::vector<float>& bias, float min = kNoMin, float max = kNoMax,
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

  /// The runtime over the finished graph, on `pool`'s threads.
  HandResult<void> build(const WorkerPool& pool);
  /// Binds every external value (in id order) and runs the graph.
  HandResult<void> run(std::span<void* const> externals);

 private:
  XnnGraph() = default;
  std::uint32_t value(const Dims& dims, const float* data = nullptr);
  const float* keep(std::vector<float> data);
  void check(int status, const char* what);

  xnn_subgraph* subgraph_ = nullptr;
  xnn_runtime* runtime_ = nullptr;
  std::vector<Dims> dims_;
  std::vector<std::unique_ptr<std::vector<float>>> storage_;
  std::string failure_;
  std::vector<void*> bound_;  // the external buffers the runtime is set up with
};

}  // namespace hand_detection::model
