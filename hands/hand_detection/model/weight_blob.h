#pragma once
// The weight container of the hand networks: a 4-byte signature, a u16 version, a u32 metadata
// length M, CBOR metadata naming every tensor with its dtype, shape, data offsets and parameter
// id, zero padding up to a multiple of 256, then the f32 tensors, each 256-byte aligned, in the
// network's walk order.

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "hands/hand_detection/model/network_layers.h"
#include "platform/error.h"

namespace hand_detection::model {

inline constexpr std::uint16_t kWeightBlobVersion = 1;
inline constexpr std::size_t kWeightAlignment = 256;

/// One tensor to write: `data` holds the product of `shape` floats in row-major order.
struct NamedTensor {
  std::string name;
  std::vector<std::size_t> shape;
  std::vector<float> data;
};

/// 64-bit FNV-1a of the name with the top bit set.
std::uint64_t parameter_id(std::string_view name);

/// The whole blob; tensors are laid out in the given order, the metadata sorted by name.
/// Fails when a tensor's data does not match its shape.
platform::Result<std::vector<std::uint8_t>> write_weight_blob(
    const std::vector<NamedTensor>& tensors, std::string_view producer);

struct BlobTensor {
  std::string dtype;
  std::vector<std::size_t> shape;
  std::span<const std::uint8_t> bytes;  // inside the blob
  std::uint64_t param_id = 0;
};

struct WeightBlob {
  std::map<std::string, BlobTensor> tensors;
  std::string producer;
};

/// Reads the blob in place; every offset and length is checked against its size.
platform::Result<WeightBlob> read_weight_blob(std::span<const std::uint8_t> blob);

/// The parameters of `wanted` from the blob, in the same order. Fails with "Import errors: …"
/// (a tensor of another shape or kind) before "Missing tensors: …"; tensors nobody asks for are
/// ignored; names compare exactly.
platform::Result<std::vector<std::vector<float>>> load_parameters(
    const WeightBlob& blob, const std::vector<ParameterSpec>& wanted);

}  // namespace hand_detection::model
