#include "xr_stage/stage_plugins/immersive_environment/gltf_accessors.h"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>
#include <tiny_gltf.h>

namespace xr_stage::stage_plugins::immersive_environment {
namespace {

using Kind = LoadError::Kind;

LoadError malformed(std::string text) { return load_error(Kind::Malformed, std::move(text)); }

// Where an accessor's elements lie, checked to be inside its buffer.
struct View {
  const std::uint8_t* data = nullptr;
  std::size_t count = 0;
  std::size_t stride = 0;
  int component_type = 0;
  int components = 0;
  bool normalized = false;
};

LoadResult<View> view_of(const tinygltf::Model& model, int index, std::uint64_t max_count) {
  if (index < 0 || static_cast<std::size_t>(index) >= model.accessors.size()) {
    return tl::unexpected(malformed(fmt::format("accessor {} does not exist", index)));
  }
  const auto& accessor = model.accessors[static_cast<std::size_t>(index)];
  if (accessor.sparse.isSparse) {
    return tl::unexpected(malformed(fmt::format("accessor {} is sparse", index)));
  }
  if (accessor.bufferView < 0 ||
      static_cast<std::size_t>(accessor.bufferView) >= model.bufferViews.size()) {
    return tl::unexpected(malformed(fmt::format("accessor {} has no buffer view", index)));
  }
  const auto& view = model.bufferViews[static_cast<std::size_t>(accessor.bufferView)];
  if (view.buffer < 0 || static_cast<std::size_t>(view.buffer) >= model.buffers.size()) {
    return tl::unexpected(
        malformed(fmt::format("buffer view {} has no buffer", accessor.bufferView)));
  }
  const auto& buffer = model.buffers[static_cast<std::size_t>(view.buffer)];
  const int components =
      tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(accessor.type));
  const int component_size =
      tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(accessor.componentType));
  if (components <= 0 || component_size <= 0) {
    return tl::unexpected(malformed(fmt::format("accessor {} has an unknown type", index)));
  }
  if (accessor.count > max_count) {
    return tl::unexpected(load_error(
        Kind::TooLarge, fmt::format("accessor {} has more elements than allowed", index)));
  }
  const std::uint64_t element = std::uint64_t(components) * std::uint64_t(component_size);
  const std::uint64_t stride = view.byteStride ? view.byteStride : element;
  // Each step is checked before the next is computed, so that no sum or product of the file's
  // numbers can wrap around.
  const std::uint64_t size = buffer.data.size();
  const bool view_fits = view.byteLength <= size && view.byteOffset <= size - view.byteLength;
  const bool stride_fits = stride >= element && stride <= view.byteLength + element;
  const bool elements_fit =
      view_fits && stride_fits && accessor.byteOffset <= view.byteLength &&
      (accessor.count == 0 || (element <= view.byteLength - accessor.byteOffset &&
                               std::uint64_t(accessor.count - 1) <=
                                   (view.byteLength - accessor.byteOffset - element) / stride));
  if (!elements_fit) {
    return tl::unexpected(malformed(fmt::format("accessor {} reaches past its buffer", index)));
  }
  View out;
  out.data = buffer.data.data() + view.byteOffset + accessor.byteOffset;
  out.count = accessor.count;
  out.stride = static_cast<std::size_t>(stride);
  out.component_type = accessor.componentType;
  out.components = components;
  out.normalized = accessor.normalized;
  return out;
}

template <class T>
T load(const std::uint8_t* at) {
  T value;
  std::memcpy(&value, at, sizeof(T));
  return value;
}

// One component as a float; integers normalized when the accessor says so.
float component(const View& v, std::size_t element, int c) {
  const std::uint8_t* at = v.data + element * v.stride;
  switch (v.component_type) {
    case TINYGLTF_COMPONENT_TYPE_FLOAT:
      return load<float>(at + c * 4);
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: {
      const float x = load<std::uint8_t>(at + c);
      return v.normalized ? x / 255.0f : x;
    }
    case TINYGLTF_COMPONENT_TYPE_BYTE: {
      const float x = load<std::int8_t>(at + c);
      return v.normalized ? std::max(x / 127.0f, -1.0f) : x;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
      const float x = load<std::uint16_t>(at + c * 2);
      return v.normalized ? x / 65535.0f : x;
    }
    case TINYGLTF_COMPONENT_TYPE_SHORT: {
      const float x = load<std::int16_t>(at + c * 2);
      return v.normalized ? std::max(x / 32767.0f, -1.0f) : x;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
      return static_cast<float>(load<std::uint32_t>(at + c * 4));
    default:
      return 0.0f;
  }
}

}  // namespace

LoadResult<std::vector<float>> read_float_accessor(const tinygltf::Model& model, int accessor,
                                                   int components, std::uint64_t max_count) {
  auto v = view_of(model, accessor, max_count);
  if (!v) return tl::unexpected(v.error());
  if (v->components < components) {
    return tl::unexpected(malformed(fmt::format("accessor {} has {} components, {} needed",
                                                accessor, v->components, components)));
  }
  std::vector<float> out(v->count * static_cast<std::size_t>(components));
  for (std::size_t i = 0; i < v->count; ++i) {
    for (int c = 0; c < components; ++c) out[i * components + c] = component(*v, i, c);
  }
  return out;
}

LoadResult<std::vector<std::uint32_t>> read_index_accessor(const tinygltf::Model& model,
                                                           int accessor, std::uint64_t max_count) {
  auto v = view_of(model, accessor, max_count);
  if (!v) return tl::unexpected(v.error());
  if (v->components != 1 || (v->component_type != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
                             v->component_type != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
                             v->component_type != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT)) {
    return tl::unexpected(malformed(fmt::format("accessor {} is not an index list", accessor)));
  }
  std::vector<std::uint32_t> out(v->count);
  for (std::size_t i = 0; i < v->count; ++i) {
    const std::uint8_t* at = v->data + i * v->stride;
    switch (v->component_type) {
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        out[i] = load<std::uint8_t>(at);
        break;
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
        out[i] = load<std::uint16_t>(at);
        break;
      default:
        out[i] = load<std::uint32_t>(at);
        break;
    }
  }
  return out;
}

}  // namespace xr_stage::stage_plugins::immersive_environment
