#include "xr_stage/stage_plugins/immersive_environment/gltf_accessors.h"

#include <algorithm>
#include <cstring>
#include <string>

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

// `count` elements of `components` × the component type's size, from `offset` into buffer view
// `buffer_view`; `strided` takes the view's stride (sparse index and value lists are packed).
LoadResult<View> span_of(const tinygltf::Model& model, int buffer_view, std::uint64_t offset,
                         std::uint64_t count, int component_type, int components, bool strided,
                         const std::string& what) {
  if (buffer_view < 0 || static_cast<std::size_t>(buffer_view) >= model.bufferViews.size()) {
    return tl::unexpected(malformed(fmt::format("{} has no buffer view", what)));
  }
  const auto& view = model.bufferViews[static_cast<std::size_t>(buffer_view)];
  if (view.buffer < 0 || static_cast<std::size_t>(view.buffer) >= model.buffers.size()) {
    return tl::unexpected(malformed(fmt::format("buffer view {} has no buffer", buffer_view)));
  }
  const auto& buffer = model.buffers[static_cast<std::size_t>(view.buffer)];
  const int component_size =
      tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(component_type));
  if (components <= 0 || component_size <= 0) {
    return tl::unexpected(malformed(fmt::format("{} has an unknown type", what)));
  }
  const std::uint64_t element = std::uint64_t(components) * std::uint64_t(component_size);
  const std::uint64_t stride = strided && view.byteStride ? view.byteStride : element;
  // Each step is checked before the next is computed, so that no sum or product of the file's
  // numbers can wrap around.
  const std::uint64_t size = buffer.data.size();
  const bool view_fits = view.byteLength <= size && view.byteOffset <= size - view.byteLength;
  const bool stride_fits = stride >= element && stride <= view.byteLength + element;
  const bool elements_fit =
      view_fits && stride_fits && offset <= view.byteLength &&
      (count == 0 || (element <= view.byteLength - offset &&
                      count - 1 <= (view.byteLength - offset - element) / stride));
  if (!elements_fit) {
    return tl::unexpected(malformed(fmt::format("{} reaches past its buffer", what)));
  }
  View out;
  out.data = buffer.data.data() + view.byteOffset + offset;
  out.count = static_cast<std::size_t>(count);
  out.stride = static_cast<std::size_t>(stride);
  out.component_type = component_type;
  out.components = components;
  return out;
}

LoadResult<View> view_of(const tinygltf::Model& model, int index, std::uint64_t max_count) {
  if (index < 0 || static_cast<std::size_t>(index) >= model.accessors.size()) {
    return tl::unexpected(malformed(fmt::format("accessor {} does not exist", index)));
  }
  const auto& accessor = model.accessors[static_cast<std::size_t>(index)];
  const int components =
      tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(accessor.type));
  if (accessor.count > max_count) {
    return tl::unexpected(load_error(
        Kind::TooLarge, fmt::format("accessor {} has more elements than allowed", index)));
  }
  const std::string what = fmt::format("accessor {}", index);
  View out;
  if (accessor.bufferView < 0 && accessor.sparse.isSparse) {
    // A sparse accessor without a buffer view starts as zeros.
    if (components <= 0 || tinygltf::GetComponentSizeInBytes(
                               static_cast<std::uint32_t>(accessor.componentType)) <= 0) {
      return tl::unexpected(malformed(what + " has an unknown type"));
    }
    out.count = accessor.count;
    out.component_type = accessor.componentType;
    out.components = components;
  } else {
    auto span = span_of(model, accessor.bufferView, accessor.byteOffset, accessor.count,
                        accessor.componentType, components, true, what);
    if (!span) return span;
    out = *span;
  }
  out.normalized = accessor.normalized;
  return out;
}

template <class T>
T load(const std::uint8_t* at) {
  T value;
  std::memcpy(&value, at, sizeof(T));
  return value;
}

// One component as a float; integers normalized when the accessor says so; 0 where the
// accessor has no data (a sparse one without a buffer view).
float component(const View& v, std::size_t element, int c) {
  if (v.data == nullptr) return 0.0f;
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

bool is_index_type(int component_type) {
  return component_type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE ||
         component_type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT ||
         component_type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
}

// One unsigned integer of an index list (of an unsigned type).
std::uint32_t index_at(const View& v, std::size_t element) {
  if (v.data == nullptr) return 0;
  const std::uint8_t* at = v.data + element * v.stride;
  switch (v.component_type) {
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
      return load<std::uint8_t>(at);
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
      return load<std::uint16_t>(at);
    default:
      return load<std::uint32_t>(at);
  }
}

// The elements a sparse accessor replaces: `replace(target, values, i)` for its i-th value,
// after checking that both lists lie in their buffers and every target is one of its elements.
template <class Replace>
LoadResult<void> overlay_sparse(const tinygltf::Model& model, int index, const View& base,
                                Replace replace) {
  const auto& accessor = model.accessors[static_cast<std::size_t>(index)];
  if (!accessor.sparse.isSparse) return {};
  const auto& sparse = accessor.sparse;
  if (sparse.count < 1 || std::size_t(sparse.count) > base.count) {
    return tl::unexpected(malformed(fmt::format("accessor {} replaces too many elements", index)));
  }
  if (!is_index_type(sparse.indices.componentType)) {
    return tl::unexpected(
        malformed(fmt::format("accessor {} has sparse indices of no index type", index)));
  }
  const std::string what = fmt::format("the sparse part of accessor {}", index);
  auto targets = span_of(model, sparse.indices.bufferView,
                         std::uint64_t(std::max(sparse.indices.byteOffset, 0)),
                         std::uint64_t(sparse.count), sparse.indices.componentType, 1, false, what);
  if (!targets) return tl::unexpected(targets.error());
  auto values =
      span_of(model, sparse.values.bufferView, std::uint64_t(std::max(sparse.values.byteOffset, 0)),
              std::uint64_t(sparse.count), base.component_type, base.components, false, what);
  if (!values) return tl::unexpected(values.error());
  values->normalized = base.normalized;
  for (std::size_t i = 0; i < targets->count; ++i) {
    const std::uint32_t target = index_at(*targets, i);
    if (target >= base.count) {
      return tl::unexpected(malformed(
          fmt::format("accessor {} replaces element {} it does not have", index, target)));
    }
    replace(target, *values, i);
  }
  return {};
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
  auto sparse = overlay_sparse(model, accessor, *v,
                               [&](std::uint32_t target, const View& values, std::size_t i) {
                                 for (int c = 0; c < components; ++c)
                                   out[target * components + c] = component(values, i, c);
                               });
  if (!sparse) return tl::unexpected(sparse.error());
  return out;
}

LoadResult<std::vector<std::uint32_t>> read_index_accessor(const tinygltf::Model& model,
                                                           int accessor, std::uint64_t max_count) {
  auto v = view_of(model, accessor, max_count);
  if (!v) return tl::unexpected(v.error());
  if (v->components != 1 || !is_index_type(v->component_type)) {
    return tl::unexpected(malformed(fmt::format("accessor {} is not an index list", accessor)));
  }
  std::vector<std::uint32_t> out(v->count);
  for (std::size_t i = 0; i < v->count; ++i) out[i] = index_at(*v, i);
  auto sparse = overlay_sparse(model, accessor, *v,
                               [&](std::uint32_t target, const View& values, std::size_t i) {
                                 out[target] = index_at(values, i);
                               });
  if (!sparse) return tl::unexpected(sparse.error());
  return out;
}

}  // namespace xr_stage::stage_plugins::immersive_environment
