#pragma once
// The layer tables of the two hand networks, in their walk order: the names and shapes every
// weight blob must supply, and the settings the forward passes are built from.

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace hand_detection::model {

/// Zero rows and columns added before and after the input, in pixels.
struct Padding {
  std::uint32_t top = 0;
  std::uint32_t left = 0;
  std::uint32_t bottom = 0;
  std::uint32_t right = 0;
  bool operator==(const Padding&) const = default;
};

/// A convolution with bias; groups equal to the channels makes it depthwise.
struct ConvSpec {
  std::string name;
  std::uint32_t in = 0;
  std::uint32_t out = 0;
  std::uint32_t kernel = 1;
  std::uint32_t stride = 1;
  Padding padding;
  std::uint32_t groups = 1;
  bool depthwise() const { return groups > 1; }
};

/// A PReLU with one slope per channel.
struct PReluSpec {
  std::string name;
  std::uint32_t channels = 0;
};

/// A tensor the model holds directly (the landmark heads).
struct ConstantSpec {
  std::string name;
  std::vector<std::size_t> shape;
};

using LayerSpec = std::variant<ConvSpec, PReluSpec, ConstantSpec>;

/// One parameter tensor: its name in the blob ("conv2d1.weight", "prelu1.alpha", "constant17")
/// and its shape (kernels [out, in / groups, kh, kw]).
struct ParameterSpec {
  std::string name;
  std::vector<std::size_t> shape;
  bool operator==(const ParameterSpec&) const = default;
};

/// The palm detector: conv2d1…conv2d63 and prelu1…prelu31, in walk order.
const std::vector<LayerSpec>& palm_layers();
/// The landmark network: constant17…constant97, then conv2d1…conv2d47.
const std::vector<LayerSpec>& landmark_layers();

/// The parameters of `layers` in walk order (a convolution's weight before its bias).
std::vector<ParameterSpec> parameters_of(const std::vector<LayerSpec>& layers);

/// The convolution of that name among `layers`; throws std::out_of_range for an unknown name.
const ConvSpec& convolution(const std::vector<LayerSpec>& layers, const std::string& name);

/// The landmark layers not followed by the 0…6 clamp, and its residual
/// sums: (layer whose input is added, layer whose result receives it).
const std::vector<std::string>& landmark_unclamped_layers();
const std::vector<std::pair<std::string, std::string>>& landmark_residuals();

}  // namespace hand_detection::model
