#include "hands/hand_detection/model/network_layers.h"

#include <algorithm>
#include <stdexcept>

#include <fmt/format.h>

namespace hand_detection::model {
namespace {

constexpr Padding kNone{};

std::string conv_name(int n) { return fmt::format("conv2d{}", n); }

std::vector<LayerSpec> make_palm_layers() {
  std::vector<LayerSpec> layers;
  int conv = 1;
  int prelu = 1;
  const auto add_conv = [&](std::uint32_t in, std::uint32_t out, std::uint32_t kernel,
                            std::uint32_t stride, Padding padding, std::uint32_t groups) {
    layers.push_back(ConvSpec{conv_name(conv++), in, out, kernel, stride, padding, groups});
  };
  const auto add_prelu = [&](std::uint32_t channels) {
    layers.push_back(PReluSpec{fmt::format("prelu{}", prelu++), channels});
  };
  const Padding same5{2, 2, 2, 2};
  const Padding strided5{1, 1, 2, 2};
  const auto residual = [&](std::uint32_t c) {
    add_conv(c, c, 5, 1, same5, c);
    add_conv(c, c, 1, 1, kNone, 1);
    add_prelu(c);
  };
  const auto downsample = [&](std::uint32_t in, std::uint32_t out) {
    add_conv(in, in, 5, 2, strided5, in);
    add_conv(in, out, 1, 1, kNone, 1);
    add_prelu(out);
  };
  const auto stage = [&](std::uint32_t c) {
    for (int i = 0; i < 4; ++i) residual(c);
  };
  add_conv(3, 32, 5, 2, strided5, 1);
  add_prelu(32);
  stage(32);
  downsample(32, 64);
  stage(64);
  downsample(64, 128);
  stage(128);
  downsample(128, 256);
  stage(256);
  downsample(256, 256);
  stage(256);
  // Pyramid to 12×12: merge, two blocks, the two heads (regressors first).
  add_conv(256, 256, 1, 1, kNone, 1);
  add_prelu(256);
  residual(256);
  residual(256);
  add_conv(256, 108, 1, 1, kNone, 1);
  add_conv(256, 6, 1, 1, kNone, 1);
  // Pyramid to 24×24.
  add_conv(256, 128, 1, 1, kNone, 1);
  add_prelu(128);
  residual(128);
  residual(128);
  add_conv(128, 36, 1, 1, kNone, 1);
  add_conv(128, 2, 1, 1, kNone, 1);
  return layers;
}

std::vector<LayerSpec> make_landmark_layers() {
  std::vector<LayerSpec> layers{
      ConstantSpec{"constant17", {1152, 63}}, ConstantSpec{"constant35", {1152, 63}},
      ConstantSpec{"constant60", {1152, 1}},  ConstantSpec{"constant72", {1152, 1}},
      ConstantSpec{"constant86", {1}},        ConstantSpec{"constant91", {1}},
      ConstantSpec{"constant96", {63}},       ConstantSpec{"constant97", {63}},
  };
  struct Row {
    std::uint32_t in, out, kernel, stride;
    Padding padding;
  };
  const Padding same3{1, 1, 1, 1};
  const Padding same5{2, 2, 2, 2};
  const Padding strided3{0, 0, 1, 1};
  const Padding strided5{1, 1, 2, 2};
  const Row rows[] = {
      {3, 24, 3, 2, strided3},  {24, 24, 3, 1, same3},      {24, 16, 1, 1, kNone},
      {16, 64, 1, 1, kNone},    {64, 64, 3, 2, strided3},   {64, 24, 1, 1, kNone},
      {24, 144, 1, 1, kNone},   {144, 144, 3, 1, same3},    {144, 24, 1, 1, kNone},
      {24, 144, 1, 1, kNone},   {144, 144, 5, 2, strided5}, {144, 40, 1, 1, kNone},
      {40, 240, 1, 1, kNone},   {240, 240, 5, 1, same5},    {240, 40, 1, 1, kNone},
      {40, 240, 1, 1, kNone},   {240, 240, 3, 2, strided3}, {240, 80, 1, 1, kNone},
      {80, 480, 1, 1, kNone},   {480, 480, 3, 1, same3},    {480, 80, 1, 1, kNone},
      {80, 480, 1, 1, kNone},   {480, 480, 3, 1, same3},    {480, 80, 1, 1, kNone},
      {80, 480, 1, 1, kNone},   {480, 480, 5, 1, same5},    {480, 112, 1, 1, kNone},
      {112, 672, 1, 1, kNone},  {672, 672, 5, 1, same5},    {672, 112, 1, 1, kNone},
      {112, 672, 1, 1, kNone},  {672, 672, 5, 1, same5},    {672, 112, 1, 1, kNone},
      {112, 672, 1, 1, kNone},  {672, 672, 5, 2, strided5}, {672, 192, 1, 1, kNone},
      {192, 1152, 1, 1, kNone}, {1152, 1152, 5, 1, same5},  {1152, 192, 1, 1, kNone},
      {192, 1152, 1, 1, kNone}, {1152, 1152, 5, 1, same5},  {1152, 192, 1, 1, kNone},
      {192, 1152, 1, 1, kNone}, {1152, 1152, 5, 1, same5},  {1152, 192, 1, 1, kNone},
      {192, 1152, 1, 1, kNone}, {1152, 1152, 3, 1, same3},
  };
  int n = 1;
  for (const auto& row : rows) {
    // The first layer is the only full convolution with a kernel above 1×1.
    const bool depthwise = row.kernel > 1 && row.in == row.out;
    layers.push_back(ConvSpec{conv_name(n++), row.in, row.out, row.kernel, row.stride, row.padding,
                              depthwise ? row.in : 1u});
  }
  return layers;
}

}  // namespace

const std::vector<LayerSpec>& palm_layers() {
  static const auto layers = make_palm_layers();
  return layers;
}

const std::vector<LayerSpec>& landmark_layers() {
  static const auto layers = make_landmark_layers();
  return layers;
}

std::vector<ParameterSpec> parameters_of(const std::vector<LayerSpec>& layers) {
  std::vector<ParameterSpec> parameters;
  for (const auto& layer : layers) {
    if (const auto* conv = std::get_if<ConvSpec>(&layer)) {
      parameters.push_back({conv->name + ".weight",
                            {conv->out, conv->in / conv->groups, conv->kernel, conv->kernel}});
      parameters.push_back({conv->name + ".bias", {conv->out}});
    } else if (const auto* prelu = std::get_if<PReluSpec>(&layer)) {
      parameters.push_back({prelu->name + ".alpha", {prelu->channels}});
    } else {
      const auto& constant = std::get<ConstantSpec>(layer);
      parameters.push_back({constant.name, constant.shape});
    }
  }
  return parameters;
}

const ConvSpec& convolution(const std::vector<LayerSpec>& layers, const std::string& name) {
  for (const auto& layer : layers) {
    if (const auto* conv = std::get_if<ConvSpec>(&layer); conv != nullptr && conv->name == name) {
      return *conv;
    }
  }
  throw std::out_of_range("no convolution " + name);
}

const std::vector<std::string>& landmark_unclamped_layers() {
  static const std::vector<std::string> names{"conv2d3",  "conv2d6",  "conv2d9",  "conv2d12",
                                              "conv2d15", "conv2d18", "conv2d21", "conv2d24",
                                              "conv2d27", "conv2d30", "conv2d33", "conv2d36",
                                              "conv2d39", "conv2d42", "conv2d45"};
  return names;
}

const std::vector<std::pair<std::string, std::string>>& landmark_residuals() {
  static const std::vector<std::pair<std::string, std::string>> sums{
      {"conv2d7", "conv2d9"},   {"conv2d13", "conv2d15"}, {"conv2d19", "conv2d21"},
      {"conv2d22", "conv2d24"}, {"conv2d28", "conv2d30"}, {"conv2d31", "conv2d33"},
      {"conv2d37", "conv2d39"}, {"conv2d40", "conv2d42"}, {"conv2d43", "conv2d45"}};
  return sums;
}

}  // namespace hand_detection::model
