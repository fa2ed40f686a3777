#include "hands/hand_detection/model/network_graph.h"

#include <omp.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>
#include <oneapi/dnnl/dnnl.hpp>

namespace hand_detection::model {
namespace {

using dnnl::memory;
using Tag = memory::format_tag;
constexpr auto kF32 = memory::data_type::f32;
constexpr auto kInference = dnnl::prop_kind::forward_inference;

const dnnl::engine& cpu() {
  static const dnnl::engine engine(dnnl::engine::kind::cpu, 0);
  return engine;
}

memory::dim as_dim(std::size_t v) { return static_cast<memory::dim>(v); }

/// Our NHWC shapes in oneDNN's dimension order (N, C, H, W) with the matching layout.
memory::desc layout_of(const Dims& dims) {
  if (dims.size() == 4) {
    return {{as_dim(dims[0]), as_dim(dims[3]), as_dim(dims[1]), as_dim(dims[2])}, kF32, Tag::nhwc};
  }
  memory::dims d;
  for (const auto v : dims) d.push_back(as_dim(v));
  const Tag plain[] = {Tag::undef, Tag::a, Tag::ab, Tag::abc};
  return {d, kF32, dims.size() < 4 ? plain[dims.size()] : Tag::undef};
}

memory copy_of(const std::vector<float>& data, const memory::desc& desc) {
  memory m(desc, cpu());
  std::memcpy(m.get_data_handle(), data.data(), std::min(desc.get_size(), data.size() * 4));
  return m;
}

/// Infinite clamp bounds in the finite form the clip takes.
float finite(float v) {
  return std::clamp(v, std::numeric_limits<float>::lowest(), std::numeric_limits<float>::max());
}

}  // namespace

struct NetworkGraph::State {
  struct Step {
    dnnl::primitive primitive;
    std::unordered_map<int, memory> args;
  };
  dnnl::stream stream{cpu()};
  std::uint32_t externals = 0;
  std::vector<Dims> dims;
  std::vector<memory> values;
  std::vector<Step> steps;

  memory& at(std::uint32_t id) { return values.at(id); }
  /// A PReLU of the image `x` with one slope per channel, in place.
  static Step prelu_step(const memory& x, const std::vector<float>& alpha) {
    const auto image = x.get_desc();
    const memory::desc slopes({1, image.dims()[1], 1, 1}, kF32, Tag::abcd);
    const dnnl::prelu_forward::primitive_desc pd(
        dnnl::prelu_forward::desc(kInference, image, slopes), cpu());
    return {dnnl::prelu_forward(pd),
            {{DNNL_ARG_SRC, x}, {DNNL_ARG_WEIGHTS, copy_of(alpha, slopes)}, {DNNL_ARG_DST, x}}};
  }
  /// `from` in its user layout, reordered once into `packed`'s.
  memory packed(const memory& from, const memory::desc& packed_desc) {
    omp_set_num_threads(1);  // see run()
    memory to(packed_desc, cpu());
    dnnl::reorder(from, to).execute(stream, const_cast<memory&>(from), to);
    stream.wait();
    return to;
  }
};

NetworkGraph::NetworkGraph() : state_(std::make_unique<State>()) {}
NetworkGraph::NetworkGraph(NetworkGraph&&) noexcept = default;
NetworkGraph& NetworkGraph::operator=(NetworkGraph&&) noexcept = default;
NetworkGraph::~NetworkGraph() = default;

HandResult<NetworkGraph> NetworkGraph::create(std::uint32_t external_values) {
  try {
    NetworkGraph graph;
    graph.state_->externals = external_values;
    graph.state_->dims.resize(external_values);
    graph.state_->values.resize(external_values);
    return graph;
  } catch (const dnnl::error& e) {
    return message_error(fmt::format("oneDNN cannot start: {}", e.what()));
  }
}

void NetworkGraph::fail(const std::string& what) {
  if (failure_.empty()) failure_ = what;
}

std::uint32_t NetworkGraph::value(const Dims& dims) {
  try {
    const auto id = static_cast<std::uint32_t>(state_->values.size());
    state_->values.emplace_back(layout_of(dims), cpu());
    state_->dims.push_back(dims);
    return id;
  } catch (const dnnl::error& e) {
    fail(fmt::format("oneDNN refused a value: {}", e.what()));
    return kNewValue;
  }
}

std::uint32_t NetworkGraph::external(const Dims& dims, std::uint32_t external_id, bool) {
  if (external_id >= state_->externals) {
    fail("an external value past the graph's count");
    return kNewValue;
  }
  state_->values[external_id] = memory(layout_of(dims), cpu(), DNNL_MEMORY_NONE);
  state_->dims[external_id] = dims;
  return external_id;
}

const Dims& NetworkGraph::dims(std::uint32_t value) const {
  static const Dims none;
  return value < state_->dims.size() ? state_->dims[value] : none;
}

std::uint32_t NetworkGraph::convolution(std::uint32_t x, const ConvSpec& spec,
                                        const std::vector<float>& weight,
                                        const std::vector<float>& bias, const After& after,
                                        std::uint32_t out) {
  const auto in = dims(x);
  if (in.size() != 4 || in[3] != spec.in) {
    fail("a convolution's input does not match its layer");
    return kNewValue;
  }
  const std::size_t k = spec.kernel;
  const auto& p = spec.padding;
  const std::size_t out_h = (in[1] + p.top + p.bottom - k) / spec.stride + 1;
  const std::size_t out_w = (in[2] + p.left + p.right - k) / spec.stride + 1;
  const auto y = out != kNewValue ? out : value({in[0], out_h, out_w, spec.out});
  if (y == kNewValue) return y;
  try {
    auto& s = *state_;
    const auto kk = as_dim(k);
    // The blobs' [O, I / groups, k, k] is oneDNN's plain weight order, grouped for depthwise.
    const memory::desc user_weights =
        spec.depthwise()
            ? memory::desc({as_dim(spec.out), 1, 1, kk, kk}, kF32, Tag::goihw)
            : memory::desc({as_dim(spec.out), as_dim(spec.in), kk, kk}, kF32, Tag::oihw);
    const memory::desc any_weights(user_weights.dims(), kF32, Tag::any);
    const memory::desc bias_desc({as_dim(spec.out)}, kF32, Tag::a);

    dnnl::post_ops ops;
    std::vector<std::pair<int, memory>> op_args;
    if (after.min != kNoMin || after.max != kNoMax) {
      ops.append_eltwise(1.0f, dnnl::algorithm::eltwise_clip, finite(after.min), finite(after.max));
    }
    if (after.add != kNewValue) {
      op_args.emplace_back(DNNL_ARG_ATTR_MULTIPLE_POST_OP(ops.len()) | DNNL_ARG_SRC_1,
                           s.at(after.add));
      ops.append_binary(dnnl::algorithm::binary_add, s.at(after.add).get_desc());
    }
    dnnl::primitive_attr attr;
    attr.set_post_ops(ops);

    const dnnl::convolution_forward::desc desc(
        kInference, dnnl::algorithm::convolution_direct, s.at(x).get_desc(), any_weights, bias_desc,
        s.at(y).get_desc(), {as_dim(spec.stride), as_dim(spec.stride)},
        {as_dim(p.top), as_dim(p.left)}, {as_dim(p.bottom), as_dim(p.right)});
    const dnnl::convolution_forward::primitive_desc pd(desc, attr, cpu());
    State::Step step{
        dnnl::convolution_forward(pd),
        {{DNNL_ARG_SRC, s.at(x)},
         {DNNL_ARG_WEIGHTS, s.packed(copy_of(weight, user_weights), pd.weights_desc())},
         {DNNL_ARG_BIAS, copy_of(bias, pd.bias_desc())},
         {DNNL_ARG_DST, s.at(y)}}};
    for (auto& [key, m] : op_args) step.args.emplace(key, m);
    s.steps.push_back(std::move(step));
    // oneDNN's compiled convolutions take no PReLU after them: it runs in place as its own pass.
    if (after.prelu != nullptr) s.steps.push_back(State::prelu_step(s.at(y), *after.prelu));
  } catch (const dnnl::error& e) {
    fail(fmt::format("oneDNN refused a convolution: {}", e.what()));
  }
  return y;
}

std::uint32_t NetworkGraph::prelu(std::uint32_t x, const std::vector<float>& alpha) {
  const auto y = value(dims(x));
  if (y == kNewValue) return y;
  try {
    auto step = State::prelu_step(state_->at(x), alpha);
    step.args.insert_or_assign(DNNL_ARG_DST, state_->at(y));
    state_->steps.push_back(std::move(step));
  } catch (const dnnl::error& e) {
    fail(fmt::format("oneDNN refused a PReLU: {}", e.what()));
  }
  return y;
}

std::uint32_t NetworkGraph::add(std::uint32_t a, std::uint32_t b) {
  const auto y = value(dims(a));
  if (y == kNewValue) return y;
  try {
    auto& s = *state_;
    const dnnl::binary::desc desc(dnnl::algorithm::binary_add, s.at(a).get_desc(),
                                  s.at(b).get_desc(), s.at(y).get_desc());
    const dnnl::binary::primitive_desc pd(desc, cpu());
    s.steps.push_back(
        {dnnl::binary(pd),
         {{DNNL_ARG_SRC_0, s.at(a)}, {DNNL_ARG_SRC_1, s.at(b)}, {DNNL_ARG_DST, s.at(y)}}});
  } catch (const dnnl::error& e) {
    fail(fmt::format("oneDNN refused a sum: {}", e.what()));
  }
  return y;
}

std::uint32_t NetworkGraph::max_pool_2x2(std::uint32_t x) {
  const auto in = dims(x);
  const auto y = value({in[0], in[1] / 2, in[2] / 2, in[3]});
  if (y == kNewValue) return y;
  try {
    auto& s = *state_;
    const dnnl::pooling_forward::desc desc(kInference, dnnl::algorithm::pooling_max,
                                           s.at(x).get_desc(), s.at(y).get_desc(), {2, 2}, {2, 2},
                                           {0, 0}, {0, 0});
    const dnnl::pooling_forward::primitive_desc pd(desc, cpu());
    s.steps.push_back(
        {dnnl::pooling_forward(pd), {{DNNL_ARG_SRC, s.at(x)}, {DNNL_ARG_DST, s.at(y)}}});
  } catch (const dnnl::error& e) {
    fail(fmt::format("oneDNN refused a max-pool: {}", e.what()));
  }
  return y;
}

std::uint32_t NetworkGraph::pad_channels(std::uint32_t x, std::size_t extra) {
  const auto in = dims(x);
  const auto y = value({in[0], in[1], in[2], in[3] + extra});
  if (y == kNewValue) return y;
  try {
    auto& s = *state_;
    // The extra channels are zeroed once and never written; each run copies into the others.
    auto& padded = s.at(y);
    std::memset(padded.get_data_handle(), 0, padded.get_desc().get_size());
    const auto part = padded.get_desc().submemory_desc(s.at(x).get_desc().dims(), {0, 0, 0, 0});
    const memory view(part, cpu(), padded.get_data_handle());
    const dnnl::reorder::primitive_desc pd(cpu(), s.at(x).get_desc(), cpu(), part);
    s.steps.push_back({dnnl::reorder(pd), {{DNNL_ARG_FROM, s.at(x)}, {DNNL_ARG_TO, view}}});
  } catch (const dnnl::error& e) {
    fail(fmt::format("oneDNN refused a channel padding: {}", e.what()));
  }
  return y;
}

std::uint32_t NetworkGraph::resize_2x(std::uint32_t x) {
  const auto in = dims(x);
  const auto y = value({in[0], in[1] * 2, in[2] * 2, in[3]});
  if (y == kNewValue) return y;
  try {
    auto& s = *state_;
    // oneDNN's linear resampling samples at half-pixel centres.
    const dnnl::resampling_forward::desc desc(kInference, dnnl::algorithm::resampling_linear,
                                              s.at(x).get_desc(), s.at(y).get_desc());
    const dnnl::resampling_forward::primitive_desc pd(desc, cpu());
    s.steps.push_back(
        {dnnl::resampling_forward(pd), {{DNNL_ARG_SRC, s.at(x)}, {DNNL_ARG_DST, s.at(y)}}});
  } catch (const dnnl::error& e) {
    fail(fmt::format("oneDNN refused a resize: {}", e.what()));
  }
  return y;
}

std::uint32_t NetworkGraph::global_mean(std::uint32_t x) {
  const auto in = dims(x);
  const auto y = value({in[0], 1, 1, in[3]});
  if (y == kNewValue) return y;
  try {
    auto& s = *state_;
    const dnnl::pooling_forward::desc desc(kInference, dnnl::algorithm::pooling_avg_exclude_padding,
                                           s.at(x).get_desc(), s.at(y).get_desc(), {1, 1},
                                           {as_dim(in[1]), as_dim(in[2])}, {0, 0}, {0, 0});
    const dnnl::pooling_forward::primitive_desc pd(desc, cpu());
    s.steps.push_back(
        {dnnl::pooling_forward(pd), {{DNNL_ARG_SRC, s.at(x)}, {DNNL_ARG_DST, s.at(y)}}});
  } catch (const dnnl::error& e) {
    fail(fmt::format("oneDNN refused a mean pool: {}", e.what()));
  }
  return y;
}

std::uint32_t NetworkGraph::fully_connected(std::uint32_t x, const std::vector<float>& weight,
                                            const std::vector<float>& bias, std::uint32_t out) {
  const auto outputs = as_dim(bias.size());
  const auto inputs = outputs == 0 ? 0 : as_dim(weight.size()) / outputs;
  try {
    auto& s = *state_;
    // The input seen as [1, in]: a [1, 1, 1, C] image holds the same floats.
    const memory::desc row({1, inputs}, kF32, Tag::nc);
    const memory flat(row, cpu(), s.at(x).get_data_handle());
    const memory::desc user_weights({outputs, inputs}, kF32, Tag::io);  // stored [in, out]
    const memory::desc any_weights({outputs, inputs}, kF32, Tag::any);
    const dnnl::inner_product_forward::desc desc(
        kInference, row, any_weights, memory::desc({outputs}, kF32, Tag::a), s.at(out).get_desc());
    const dnnl::inner_product_forward::primitive_desc pd(desc, cpu());
    s.steps.push_back(
        {dnnl::inner_product_forward(pd),
         {{DNNL_ARG_SRC, flat},
          {DNNL_ARG_WEIGHTS, s.packed(copy_of(weight, user_weights), pd.weights_desc())},
          {DNNL_ARG_BIAS, copy_of(bias, pd.bias_desc())},
          {DNNL_ARG_DST, s.at(out)}}});
  } catch (const dnnl::error& e) {
    fail(fmt::format("oneDNN refused a matrix product: {}", e.what()));
  }
  return out;
}

std::uint32_t NetworkGraph::sigmoid(std::uint32_t x, std::uint32_t out) {
  try {
    auto& s = *state_;
    const dnnl::eltwise_forward::desc desc(kInference, dnnl::algorithm::eltwise_logistic,
                                           s.at(x).get_desc());
    const dnnl::eltwise_forward::primitive_desc pd(desc, cpu());
    s.steps.push_back(
        {dnnl::eltwise_forward(pd), {{DNNL_ARG_SRC, s.at(x)}, {DNNL_ARG_DST, s.at(out)}}});
  } catch (const dnnl::error& e) {
    fail(fmt::format("oneDNN refused a logistic: {}", e.what()));
  }
  return out;
}

HandResult<void> NetworkGraph::build() {
  if (!failure_.empty()) return message_error(failure_);
  return {};
}

HandResult<void> NetworkGraph::run(std::span<void* const> externals) {
  auto& s = *state_;
  if (externals.size() != s.externals) return message_error("the network's buffers do not match");
  try {
    for (std::uint32_t i = 0; i < s.externals; ++i) s.values[i].set_data_handle(externals[i]);
    // The calling thread alone: every layer's parallel region waits for all its OpenMP threads,
    // and on a loaded machine a thread scheduled late stalls each of the hundred layers (4 threads
    // measured 20 times slower than 1 there). One core runs either network in about 12 ms.
    omp_set_num_threads(1);
    for (auto& step : s.steps) step.primitive.execute(s.stream, step.args);
    s.stream.wait();
  } catch (const dnnl::error& e) {
    return message_error(fmt::format("oneDNN failed to run the network: {}", e.what()));
  }
  return {};
}

}  // namespace hand_detection::model
