#include "hands/hand_detection/model/xnn_graph.h"

#include <xnnpack.h>

#include <algorithm>
#include <mutex>
#include <utility>

#include <fmt/format.h>

namespace hand_detection::model {

HandResult<void> initialize_xnnpack() {
  static std::once_flag once;
  static xnn_status status = xnn_status_success;
  std::call_once(once, [] { status = xnn_initialize(nullptr); });
  if (status != xnn_status_success) {
    return message_error(fmt::format("XNNPACK cannot start (status {})", int(status)));
  }
  return {};
}

HandResult<XnnGraph> XnnGraph::create(std::uint32_t external_values) {
  if (auto ready = initialize_xnnpack(); !ready) return tl::unexpected(ready.error());
  XnnGraph graph;
  if (xnn_create_subgraph(external_values, 0, &graph.subgraph_) != xnn_status_success) {
    return message_error("XNNPACK cannot create a graph");
  }
  graph.dims_.resize(external_values);
  return graph;
}

XnnGraph::XnnGraph(XnnGraph&& other) noexcept
    : subgraph_(std::exchange(other.subgraph_, nullptr)),
      runtime_(std::exchange(other.runtime_, nullptr)),
      dims_(std::move(other.dims_)),
      storage_(std::move(other.storage_)),
      failure_(std::move(other.failure_)),
      bound_(std::move(other.bound_)) {}

XnnGraph& XnnGraph::operator=(XnnGraph&& other) noexcept {
  std::swap(subgraph_, other.subgraph_);
  std::swap(runtime_, other.runtime_);
  std::swap(dims_, other.dims_);
  std::swap(storage_, other.storage_);
  std::swap(failure_, other.failure_);
  std::swap(bound_, other.bound_);
  return *this;
}

XnnGraph::~XnnGraph() {
  if (runtime_ != nullptr) xnn_delete_runtime(runtime_);
  if (subgraph_ != nullptr) xnn_delete_subgraph(subgraph_);
}

void XnnGraph::check(int status, const char* what) {
  if (status != xnn_status_success && failure_.empty()) {
    failure_ = fmt::format("XNNPACK refused {} (status {})", what, status);
  }
}

const float* XnnGraph::keep(std::vector<float> data) {
  storage_.push_back(std::make_unique<std::vector<float>>(std::move(data)));
  return storage_.back()->data();
}

std::uint32_t XnnGraph::value(const Dims& dims, const float* data) {
  std::uint32_t id = XNN_INVALID_VALUE_ID;
  check(xnn_define_tensor_value(subgraph_, xnn_datatype_fp32, dims.size(), dims.data(), data,
                                XNN_INVALID_VALUE_ID, 0, &id),
        "a value");
  if (id != XNN_INVALID_VALUE_ID) {
    // `dims` may be one of our own entries, which growing the table would free.
    Dims shape = dims;
    if (dims_.size() <= id) dims_.resize(id + 1);
    dims_[id] = std::move(shape);
  }
  return id;
}

std::uint32_t XnnGraph::external(const Dims& dims, std::uint32_t external_id, bool input) {
  std::uint32_t id = XNN_INVALID_VALUE_ID;
  check(xnn_define_tensor_value(
            subgraph_, xnn_datatype_fp32, dims.size(), dims.data(), nullptr, external_id,
            input ? XNN_VALUE_FLAG_EXTERNAL_INPUT : XNN_VALUE_FLAG_EXTERNAL_OUTPUT, &id),
        "an external value");
  if (id != XNN_INVALID_VALUE_ID) dims_[id] = dims;
  return id;
}

const Dims& XnnGraph::dims(std::uint32_t value) const {
  static const Dims none;
  return value < dims_.size() ? dims_[value] : none;
}

std::uint32_t XnnGraph::convolution(std::uint32_t x, const ConvSpec& spec,
                                    const std::vector<float>& weight,
                                    const std::vector<float>& bias, float min, float max,
                                    std::uint32_t out) {
  const auto& in = dims(x);
  if (in.size() != 4 || in[3] != spec.in) {
    check(xnn_status_invalid_parameter, "a convolution's input");
    return XNN_INVALID_VALUE_ID;
  }
  const std::size_t k = spec.kernel;
  const std::size_t out_h = (in[1] + spec.padding.top + spec.padding.bottom - k) / spec.stride + 1;
  const std::size_t out_w = (in[2] + spec.padding.left + spec.padding.right - k) / spec.stride + 1;
  const auto y = out != kNewValue ? out : value({in[0], out_h, out_w, spec.out});
  const auto b = value({spec.out}, keep(bias));
  const auto& p = spec.padding;
  if (spec.depthwise()) {
    // [C, 1, kh, kw] → [1, kh, kw, C].
    std::vector<float> filter(weight.size());
    for (std::size_t c = 0; c < spec.out; ++c) {
      for (std::size_t i = 0; i < k * k; ++i) filter[i * spec.out + c] = weight[c * k * k + i];
    }
    const auto w = value({1, k, k, spec.out}, keep(std::move(filter)));
    check(xnn_define_depthwise_convolution_2d(subgraph_, p.top, p.right, p.bottom, p.left,
                                              spec.kernel, spec.kernel, spec.stride, spec.stride, 1,
                                              1, 1, spec.in, min, max, x, w, b, y, 0),
          "a depthwise convolution");
  } else {
    // [O, I, kh, kw] → [O, kh, kw, I].
    std::vector<float> filter(weight.size());
    for (std::size_t o = 0; o < spec.out; ++o) {
      for (std::size_t i = 0; i < spec.in; ++i) {
        for (std::size_t j = 0; j < k * k; ++j) {
          filter[(o * k * k + j) * spec.in + i] = weight[(o * spec.in + i) * k * k + j];
        }
      }
    }
    const auto w = value({spec.out, k, k, spec.in}, keep(std::move(filter)));
    check(xnn_define_convolution_2d(subgraph_, p.top, p.right, p.bottom, p.left, spec.kernel,
                                    spec.kernel, spec.stride, spec.stride, 1, 1, 1, spec.in,
                                    spec.out, min, max, x, w, b, y, 0),
          "a convolution");
  }
  return y;
}

std::uint32_t XnnGraph::prelu(std::uint32_t x, const std::vector<float>& alpha) {
  const auto y = value(dims(x));
  const auto slope = value({alpha.size()}, keep(alpha));
  check(xnn_define_prelu(subgraph_, x, slope, y, 0), "a PReLU");
  return y;
}

std::uint32_t XnnGraph::add(std::uint32_t a, std::uint32_t b) {
  const auto y = value(dims(a));
  check(xnn_define_add2(subgraph_, kNoMin, kNoMax, a, b, y, 0), "a sum");
  return y;
}

std::uint32_t XnnGraph::max_pool_2x2(std::uint32_t x) {
  const auto& in = dims(x);
  const auto y = value({in[0], in[1] / 2, in[2] / 2, in[3]});
  check(xnn_define_max_pooling_2d(subgraph_, 0, 0, 0, 0, 2, 2, 2, 2, 1, 1, kNoMin, kNoMax, x, y, 0),
        "a max-pool");
  return y;
}

std::uint32_t XnnGraph::pad_channels(std::uint32_t x, std::size_t extra) {
  const auto& in = dims(x);
  const auto y = value({in[0], in[1], in[2], in[3] + extra});
  const std::size_t pre[4] = {0, 0, 0, 0};
  const std::size_t post[4] = {0, 0, 0, extra};
  check(xnn_define_static_constant_pad(subgraph_, pre, post, 0.0f, x, y, 0), "a channel padding");
  return y;
}

std::uint32_t XnnGraph::resize_2x(std::uint32_t x) {
  const auto& in = dims(x);
  const auto y = value({in[0], in[1] * 2, in[2] * 2, in[3]});
  check(xnn_define_static_resize_bilinear_2d(subgraph_, in[1] * 2, in[2] * 2, x, y, 0), "a resize");
  return y;
}

std::uint32_t XnnGraph::global_mean(std::uint32_t x) {
  const auto& in = dims(x);
  const auto pooled = value({in[0], 1, 1, in[3]});
  check(xnn_define_global_average_pooling_2d(subgraph_, kNoMin, kNoMax, x, pooled, 0),
        "a mean pool");
  return pooled;
}

std::uint32_t XnnGraph::fully_connected(std::uint32_t x, const std::vector<float>& weight,
                                        const std::vector<float>& bias, std::uint32_t out) {
  const std::size_t outputs = bias.size();
  const std::size_t inputs = outputs == 0 ? 0 : weight.size() / outputs;
  const auto w = value({inputs, outputs}, keep(weight));
  const auto b = value({outputs}, keep(bias));
  check(xnn_define_fully_connected(subgraph_, kNoMin, kNoMax, x, w, b, out,
                                   XNN_FLAG_TRANSPOSE_WEIGHTS | XNN_FLAG_TENSORFLOW_RESHAPE_2D),
        "a matrix product");
  return out;
}

std::uint32_t XnnGraph::sigmoid(std::uint32_t x, std::uint32_t out) {
  check(xnn_define_sigmoid(subgraph_, x, out, 0), "a logistic");
  return out;
}

HandResult<void> XnnGraph::build(const WorkerPool& pool) {
  if (!failure_.empty()) return message_error(failure_);
  if (xnn_create_runtime_v2(subgraph_, pool.native(), 0, &runtime_) != xnn_status_success) {
    return message_error("XNNPACK cannot build the network");
  }
  return {};
}

HandResult<void> XnnGraph::run(std::span<void* const> externals) {
  if (runtime_ == nullptr) return message_error("the network is not built");
  // Binding recomputes every operator's set-up; the callers' buffers stay put, so bind once.
  if (!std::equal(externals.begin(), externals.end(), bound_.begin(), bound_.end())) {
    std::vector<xnn_external_value> values;
    for (std::uint32_t i = 0; i < externals.size(); ++i) values.push_back({i, externals[i]});
    bound_.clear();
    if (xnn_setup_runtime(runtime_, values.size(), values.data()) != xnn_status_success) {
      return message_error("XNNPACK cannot bind the network's buffers");
    }
    bound_.assign(externals.begin(), externals.end());
  }
  if (xnn_invoke_runtime(runtime_) != xnn_status_success) {
    return message_error("XNNPACK failed to run the network");
  }
  return {};
}

}  // namespace hand_detection::model
