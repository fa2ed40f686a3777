// Converts the published palm and landmark models (TensorFlow Lite files with f16 weights behind
// DEQUANTIZE) into the weight blobs built into the program, checking every name and shape against
// the networks' layer tables. Also writes seeded random blobs for builds without the models.
//
//   tflite_to_blob palm|landmark MODEL.tflite OUT.blob
//   tflite_to_blob placeholder palm|landmark OUT.blob
//   tflite_to_blob list MODEL.tflite

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "hands/hand_detection/model/network_layers.h"
#include "hands/hand_detection/model/weight_blob.h"
#include "tflite_subset_generated.h"

namespace {

using hand_detection::model::ConvSpec;
using hand_detection::model::LayerSpec;
using hand_detection::model::NamedTensor;
using hand_detection::model::ParameterSpec;
using hand_detection::model::PReluSpec;

constexpr std::string_view kProducer = "orvelxr tflite_to_blob 1";

// Operator codes of the published format.
enum Op : int {
  kConv2d = 3,
  kDepthwiseConv2d = 4,
  kDequantize = 6,
  kFullyConnected = 9,
  kLogistic = 14,
  kReshape = 22,
  kPrelu = 54,
};
// Tensor element types of the published format.
constexpr std::int8_t kFloat32 = 0;
constexpr std::int8_t kFloat16 = 1;

struct Failure {
  std::string text;
};

[[noreturn]] void fail(std::string text) { throw Failure{std::move(text)}; }

float half_to_float(std::uint16_t h) {
  const std::uint32_t sign = std::uint32_t(h & 0x8000) << 16;
  const std::uint32_t exponent = (h >> 10) & 0x1F;
  std::uint32_t mantissa = h & 0x3FF;
  std::uint32_t bits = 0;
  if (exponent == 0) {
    if (mantissa == 0) {
      bits = sign;
    } else {  // subnormal: normalise
      int e = -1;
      do {
        ++e;
        mantissa <<= 1;
      } while ((mantissa & 0x400) == 0);
      bits = sign | std::uint32_t(127 - 15 - e) << 23 | (mantissa & 0x3FF) << 13;
    }
  } else if (exponent == 31) {
    bits = sign | 0x7F800000u | mantissa << 13;
  } else {
    bits = sign | (exponent + 127 - 15) << 23 | mantissa << 13;
  }
  float value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

struct Tensor {
  std::vector<std::size_t> shape;
  std::vector<float> data;
};

class Graph {
 public:
  explicit Graph(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {
    flatbuffers::Verifier verifier(bytes_.data(), bytes_.size());
    if (!tflite_subset::VerifyModelBuffer(verifier)) fail("not a valid TensorFlow Lite model");
    model_ = tflite_subset::GetModel(bytes_.data());
    if (model_->subgraphs() == nullptr || model_->subgraphs()->size() != 1) {
      fail("the model needs exactly one subgraph");
    }
    graph_ = model_->subgraphs()->Get(0);
    if (graph_->tensors() == nullptr || graph_->operators() == nullptr) fail("empty subgraph");
    for (std::size_t i = 0; i < graph_->operators()->size(); ++i) {
      const auto* op = graph_->operators()->Get(unsigned(i));
      if (op->outputs() == nullptr) continue;
      for (const int out : *op->outputs()) producer_[out] = i;
    }
  }

  std::size_t operator_count() const { return graph_->operators()->size(); }
  int code(std::size_t op_index) const {
    const auto* op = graph_->operators()->Get(unsigned(op_index));
    const auto* codes = model_->operator_codes();
    if (codes == nullptr || op->opcode_index() >= codes->size()) fail("bad operator code index");
    const auto* code = codes->Get(op->opcode_index());
    return std::max<int>(code->builtin_code(), code->deprecated_builtin_code());
  }
  int input(std::size_t op_index, unsigned k) const {
    const auto* inputs = graph_->operators()->Get(unsigned(op_index))->inputs();
    if (inputs == nullptr || k >= inputs->size())
      fail(fmt::format("operator {} lacks input {}", op_index, k));
    return inputs->Get(k);
  }
  int output(std::size_t op_index) const {
    const auto* outputs = graph_->operators()->Get(unsigned(op_index))->outputs();
    if (outputs == nullptr || outputs->size() == 0) fail("operator without output");
    return outputs->Get(0);
  }
  std::string tensor_name(int t) const {
    const auto* tensor = checked_tensor(t);
    return tensor->name() != nullptr ? tensor->name()->str() : std::string();
  }
  std::vector<int> graph_outputs() const {
    return graph_->outputs()
               ? std::vector<int>(graph_->outputs()->begin(), graph_->outputs()->end())
               : std::vector<int>{};
  }
  std::optional<std::size_t> producer(int t) const {
    const auto it = producer_.find(t);
    return it == producer_.end() ? std::nullopt : std::optional(it->second);
  }

  /// The constant behind tensor `t`, through a DEQUANTIZE of f16 data when there is one.
  Tensor constant(int t) const {
    const auto* tensor = checked_tensor(t);
    const auto* buffers = model_->buffers();
    const auto* data = (buffers != nullptr && tensor->buffer() < buffers->size())
                           ? buffers->Get(tensor->buffer())->data()
                           : nullptr;
    if (data == nullptr || data->size() == 0) {
      const auto op = producer(t);
      if (!op || code(*op) != kDequantize)
        fail(fmt::format("tensor {} is no constant", tensor_name(t)));
      return constant(input(*op, 0));
    }
    Tensor result;
    std::size_t count = 1;
    if (tensor->shape() != nullptr) {
      for (const int d : *tensor->shape()) {
        if (d < 0) fail("negative dimension");
        result.shape.push_back(std::size_t(d));
        count *= std::size_t(d);
      }
    }
    if (tensor->type() == kFloat32 && data->size() == count * 4) {
      result.data.resize(count);
      std::memcpy(result.data.data(), data->data(), count * 4);
    } else if (tensor->type() == kFloat16 && data->size() == count * 2) {
      result.data.resize(count);
      for (std::size_t i = 0; i < count; ++i) {
        std::uint16_t h = 0;
        std::memcpy(&h, data->data() + i * 2, 2);
        result.data[i] = half_to_float(h);
      }
    } else {
      fail(fmt::format("tensor {}: type {} with {} bytes", tensor_name(t), tensor->type(),
                       data->size()));
    }
    return result;
  }

 private:
  const tflite_subset::Tensor* checked_tensor(int t) const {
    if (t < 0 || unsigned(t) >= graph_->tensors()->size()) fail("tensor index out of range");
    return graph_->tensors()->Get(unsigned(t));
  }

  std::vector<std::uint8_t> bytes_;
  const tflite_subset::Model* model_ = nullptr;
  const tflite_subset::SubGraph* graph_ = nullptr;
  std::map<int, std::size_t> producer_;
};

std::vector<std::uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out) fail("cannot write " + path);
}

std::string shape_text(const std::vector<std::size_t>& shape) {
  return fmt::format("[{}]", fmt::join(shape, ", "));
}

/// OHWI → OIHW; depthwise [1, kh, kw, C] → [C, 1, kh, kw].
std::vector<float> kernel_to_oihw(const Tensor& kernel, bool depthwise) {
  const auto& s = kernel.shape;
  if (s.size() != 4) fail("kernel of rank " + std::to_string(s.size()));
  const std::size_t o = depthwise ? s[3] : s[0];
  const std::size_t i = depthwise ? 1 : s[3];
  const std::size_t kh = s[1];
  const std::size_t kw = s[2];
  std::vector<float> out(o * i * kh * kw);
  for (std::size_t oc = 0; oc < o; ++oc) {
    for (std::size_t ic = 0; ic < i; ++ic) {
      for (std::size_t y = 0; y < kh; ++y) {
        for (std::size_t x = 0; x < kw; ++x) {
          const std::size_t from =
              depthwise ? (y * kw + x) * o + oc : ((oc * kh + y) * kw + x) * i + ic;
          out[((oc * i + ic) * kh + y) * kw + x] = kernel.data[from];
        }
      }
    }
  }
  return out;
}

std::vector<std::size_t> oihw_shape(const Tensor& kernel, bool depthwise) {
  const auto& s = kernel.shape;
  return depthwise ? std::vector<std::size_t>{s[3], 1, s[1], s[2]}
                   : std::vector<std::size_t>{s[0], s[3], s[1], s[2]};
}

/// The tensors of `layers` in walk order, each checked against its table shape.
std::vector<NamedTensor> in_walk_order(const std::vector<LayerSpec>& layers,
                                       std::map<std::string, NamedTensor> found) {
  std::vector<NamedTensor> tensors;
  std::vector<std::string> problems;
  for (const auto& parameter : hand_detection::model::parameters_of(layers)) {
    auto it = found.find(parameter.name);
    if (it == found.end()) {
      problems.push_back(parameter.name + " is missing");
      continue;
    }
    if (it->second.shape != parameter.shape) {
      problems.push_back(fmt::format("{} has {} instead of {}", parameter.name,
                                     shape_text(it->second.shape), shape_text(parameter.shape)));
    }
    tensors.push_back(std::move(it->second));
    found.erase(it);
  }
  for (const auto& [name, tensor] : found) problems.push_back(name + " is not in the network");
  if (!problems.empty()) fail(fmt::format("{}", fmt::join(problems, "; ")));
  return tensors;
}

void add_conv(std::map<std::string, NamedTensor>& found, const Graph& graph, std::size_t op,
              const ConvSpec& spec) {
  const bool depthwise = graph.code(op) == kDepthwiseConv2d;
  if (depthwise != spec.depthwise()) fail(spec.name + ": depthwise and full convolution mixed up");
  const auto kernel = graph.constant(graph.input(op, 1));
  const auto bias = graph.constant(graph.input(op, 2));
  found[spec.name + ".weight"] = {spec.name + ".weight", oihw_shape(kernel, depthwise),
                                  kernel_to_oihw(kernel, depthwise)};
  found[spec.name + ".bias"] = {spec.name + ".bias", {bias.data.size()}, bias.data};
}

/// Convolutions in graph order, except that a pair whose shapes come swapped (the published palm
/// model computes each score head before its regression head) takes the layer table's order.
void map_convolutions(std::map<std::string, NamedTensor>& found, const Graph& graph,
                      const std::vector<LayerSpec>& layers) {
  std::vector<const ConvSpec*> pending;
  for (const auto& layer : layers) {
    if (const auto* conv = std::get_if<ConvSpec>(&layer)) pending.push_back(conv);
  }
  std::size_t next = 0;
  std::vector<bool> used(pending.size(), false);
  for (std::size_t op = 0; op < graph.operator_count(); ++op) {
    const int code = graph.code(op);
    if (code != kConv2d && code != kDepthwiseConv2d) continue;
    while (next < pending.size() && used[next]) ++next;
    if (next >= pending.size()) fail("the model has more convolutions than the network");
    const auto out = graph.constant(graph.input(op, 2)).data.size();
    std::size_t pick = next;
    if (pending[next]->out != out && next + 1 < pending.size() && !used[next + 1] &&
        pending[next + 1]->out == out) {
      pick = next + 1;
    }
    used[pick] = true;
    add_conv(found, graph, op, *pending[pick]);
  }
}

std::vector<NamedTensor> convert_palm(const Graph& graph) {
  const auto& layers = hand_detection::model::palm_layers();
  std::map<std::string, NamedTensor> found;
  map_convolutions(found, graph, layers);
  std::vector<const PReluSpec*> prelus;
  for (const auto& layer : layers) {
    if (const auto* p = std::get_if<PReluSpec>(&layer)) prelus.push_back(p);
  }
  std::size_t next = 0;
  for (std::size_t op = 0; op < graph.operator_count(); ++op) {
    if (graph.code(op) != kPrelu) continue;
    if (next >= prelus.size()) fail("the model has more PReLUs than the network");
    const auto alpha = graph.constant(graph.input(op, 1));
    const auto name = prelus[next++]->name + ".alpha";
    found[name] = {name, {alpha.data.size()}, alpha.data};
  }
  return in_walk_order(layers, std::move(found));
}

std::vector<NamedTensor> convert_landmark(const Graph& graph) {
  const auto& layers = hand_detection::model::landmark_layers();
  std::map<std::string, NamedTensor> found;
  map_convolutions(found, graph, layers);
  // The heads by the graph output they feed: (weight constant, bias constant).
  const std::map<std::string, std::pair<std::string, std::string>> heads{
      {"Identity", {"constant35", "constant96"}},
      {"Identity_1", {"constant60", "constant86"}},
      {"Identity_2", {"constant72", "constant91"}},
      {"Identity_3", {"constant17", "constant97"}},
  };
  for (const int out : graph.graph_outputs()) {
    const auto name = graph.tensor_name(out);
    const auto head = heads.find(name);
    if (head == heads.end()) fail("unknown graph output " + name);
    // Back through the logistic or reshape that may follow the matrix product.
    int t = out;
    std::optional<std::size_t> op = graph.producer(t);
    while (op && (graph.code(*op) == kLogistic || graph.code(*op) == kReshape)) {
      t = graph.input(*op, 0);
      op = graph.producer(t);
    }
    if (!op || graph.code(*op) != kFullyConnected)
      fail(name + " does not come from a matrix product");
    const auto weight = graph.constant(graph.input(*op, 1));
    const auto bias = graph.constant(graph.input(*op, 2));
    if (weight.shape.size() != 2)
      fail(name + ": weight of rank " + std::to_string(weight.shape.size()));
    // [out, in] → [in, out].
    const std::size_t rows = weight.shape[0];
    const std::size_t cols = weight.shape[1];
    std::vector<float> transposed(rows * cols);
    for (std::size_t r = 0; r < rows; ++r) {
      for (std::size_t c = 0; c < cols; ++c) transposed[c * rows + r] = weight.data[r * cols + c];
    }
    found[head->second.first] = {head->second.first, {cols, rows}, std::move(transposed)};
    found[head->second.second] = {head->second.second, {bias.data.size()}, bias.data};
  }
  return in_walk_order(layers, std::move(found));
}

std::vector<NamedTensor> placeholder(const std::vector<LayerSpec>& layers) {
  std::mt19937 random(20240601);
  std::vector<NamedTensor> tensors;
  for (const auto& parameter : hand_detection::model::parameters_of(layers)) {
    std::size_t count = 1;
    for (const auto d : parameter.shape) count *= d;
    const std::size_t fan_in = parameter.shape.size() == 4
                                   ? parameter.shape[1] * parameter.shape[2] * parameter.shape[3]
                                   : (parameter.shape.size() == 2 ? parameter.shape[0] : 1);
    std::normal_distribution<float> spread(0.0f, std::sqrt(1.0f / float(fan_in)));
    NamedTensor tensor{parameter.name, parameter.shape, std::vector<float>(count)};
    for (auto& v : tensor.data) v = parameter.name.ends_with(".alpha") ? 0.25f : spread(random);
    tensors.push_back(std::move(tensor));
  }
  return tensors;
}

const std::vector<LayerSpec>& layers_named(const std::string& network) {
  if (network == "palm") return hand_detection::model::palm_layers();
  if (network == "landmark") return hand_detection::model::landmark_layers();
  fail("unknown network " + network);
}

void list(const Graph& graph) {
  for (std::size_t op = 0; op < graph.operator_count(); ++op) {
    std::cout << op << ": op " << graph.code(op) << " -> " << graph.tensor_name(graph.output(op))
              << "\n";
  }
}

void write_blob(const std::vector<NamedTensor>& tensors, const std::string& path) {
  auto blob = hand_detection::model::write_weight_blob(tensors, kProducer);
  if (!blob) fail(blob.error().text);
  write_file(path, *blob);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.size() == 2 && args[0] == "list") {
      list(Graph(read_file(args[1])));
    } else if (args.size() == 3 && args[0] == "placeholder") {
      write_blob(placeholder(layers_named(args[1])), args[2]);
    } else if (args.size() == 3 && (args[0] == "palm" || args[0] == "landmark")) {
      const Graph graph(read_file(args[1]));
      write_blob(args[0] == "palm" ? convert_palm(graph) : convert_landmark(graph), args[2]);
    } else {
      std::cerr << "usage: tflite_to_blob palm|landmark MODEL.tflite OUT.blob\n"
                   "       tflite_to_blob placeholder palm|landmark OUT.blob\n"
                   "       tflite_to_blob list MODEL.tflite\n";
      return 2;
    }
  } catch (const Failure& failure) {
    std::cerr << "tflite_to_blob: " << failure.text << "\n";
    return 1;
  }
  return 0;
}
