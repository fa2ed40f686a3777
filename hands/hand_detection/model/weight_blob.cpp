#include "hands/hand_detection/model/weight_blob.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <nlohmann/json.hpp>

namespace hand_detection::model {
namespace {

constexpr std::array<std::uint8_t, 4> kSignature{'O', 'X', 'W', 'B'};
constexpr std::size_t kHeaderBytes = 10;
// Far above both networks' tensors, and small enough that no size product can overflow.
constexpr std::size_t kMaxElements = std::size_t(1) << 32;

std::size_t align_up(std::size_t value) {
  return (value + kWeightAlignment - 1) / kWeightAlignment * kWeightAlignment;
}

std::optional<std::size_t> element_count(const std::vector<std::size_t>& shape) {
  std::size_t count = 1;
  for (const auto d : shape) {
    if (d != 0 && count > kMaxElements / d) return std::nullopt;
    count *= d;
  }
  return count;
}

void put_le(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(std::uint8_t(value >> (8 * i)));
}

std::uint64_t get_le(const std::uint8_t* in, int bytes) {
  std::uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= std::uint64_t(in[i]) << (8 * i);
  return value;
}

// A blob or tensor list that does not hold what it should.
tl::unexpected<platform::Error> invalid(std::string text) {
  return platform::fail(platform::ErrorKind::Failed, std::move(text));
}

std::string shape_text(const std::vector<std::size_t>& shape) {
  return fmt::format("[{}]", fmt::join(shape, ", "));
}

platform::Result<BlobTensor> read_entry(const nlohmann::json& entry,
                                        std::span<const std::uint8_t> data) {
  if (!entry.is_object()) return invalid("entry is not a map");
  const auto dtype = entry.find("dtype");
  const auto shape = entry.find("shape");
  const auto offsets = entry.find("data_offsets");
  const auto id = entry.find("param_id");
  if (dtype == entry.end() || !dtype->is_string() || shape == entry.end() || !shape->is_array() ||
      offsets == entry.end() || !offsets->is_array() || offsets->size() != 2) {
    return invalid("entry lacks dtype, shape or data_offsets");
  }
  BlobTensor tensor;
  tensor.dtype = dtype->get<std::string>();
  for (const auto& d : *shape) {
    if (!d.is_number_unsigned()) return invalid("shape holds a value that is no size");
    tensor.shape.push_back(d.get<std::size_t>());
  }
  if (!(*offsets)[0].is_number_unsigned() || !(*offsets)[1].is_number_unsigned()) {
    return invalid("data_offsets hold a value that is no offset");
  }
  const auto start = (*offsets)[0].get<std::uint64_t>();
  const auto end = (*offsets)[1].get<std::uint64_t>();
  if (start > end || end > data.size()) return invalid("data_offsets lie outside the data");
  tensor.bytes = data.subspan(std::size_t(start), std::size_t(end - start));
  if (id != entry.end() && id->is_number_unsigned()) tensor.param_id = id->get<std::uint64_t>();
  return tensor;
}

}  // namespace

std::uint64_t parameter_id(std::string_view name) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const unsigned char c : name) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  return hash | (std::uint64_t(1) << 63);
}

platform::Result<std::vector<std::uint8_t>> write_weight_blob(
    const std::vector<NamedTensor>& tensors, std::string_view producer) {
  std::vector<std::size_t> starts;
  std::size_t offset = 0;
  for (const auto& tensor : tensors) {
    const auto count = element_count(tensor.shape);
    if (!count || *count != tensor.data.size()) {
      return invalid(fmt::format("{}: {} values for the shape {}", tensor.name, tensor.data.size(),
                                 shape_text(tensor.shape)));
    }
    offset = align_up(offset);
    starts.push_back(offset);
    offset += tensor.data.size() * sizeof(float);
  }
  std::vector<std::size_t> order(tensors.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return tensors[a].name < tensors[b].name; });
  nlohmann::ordered_json entries = nlohmann::ordered_json::object();
  for (const auto i : order) {
    const auto& tensor = tensors[i];
    nlohmann::ordered_json entry;
    entry["dtype"] = "F32";
    entry["shape"] = tensor.shape;
    entry["data_offsets"] = {starts[i], starts[i] + tensor.data.size() * sizeof(float)};
    entry["param_id"] = parameter_id(tensor.name);
    entries[tensor.name] = std::move(entry);
  }
  nlohmann::ordered_json metadata;
  metadata["tensors"] = std::move(entries);
  metadata["metadata"] = {{"producer", std::string(producer)}};
  const auto cbor = nlohmann::ordered_json::to_cbor(metadata);

  std::vector<std::uint8_t> blob(kSignature.begin(), kSignature.end());
  put_le(blob, kWeightBlobVersion, 2);
  put_le(blob, cbor.size(), 4);
  blob.insert(blob.end(), cbor.begin(), cbor.end());
  const std::size_t data_start = align_up(blob.size());
  blob.resize(data_start + offset, 0);
  for (std::size_t i = 0; i < tensors.size(); ++i) {
    std::memcpy(blob.data() + data_start + starts[i], tensors[i].data.data(),
                tensors[i].data.size() * sizeof(float));
  }
  return blob;
}

platform::Result<WeightBlob> read_weight_blob(std::span<const std::uint8_t> blob) {
  if (blob.size() < kHeaderBytes ||
      !std::equal(kSignature.begin(), kSignature.end(), blob.begin())) {
    return invalid("weight blob: not a weight container");
  }
  const auto version = get_le(blob.data() + 4, 2);
  if (version != kWeightBlobVersion) {
    return invalid(fmt::format("weight blob: version {} is not supported", version));
  }
  const auto length = std::size_t(get_le(blob.data() + 6, 4));
  if (length > blob.size() - kHeaderBytes) return invalid("weight blob: metadata cut short");
  const std::size_t data_start = align_up(kHeaderBytes + length);
  const auto data =
      data_start <= blob.size() ? blob.subspan(data_start) : std::span<const std::uint8_t>{};
  const auto metadata =
      nlohmann::json::from_cbor(blob.begin() + kHeaderBytes, blob.begin() + kHeaderBytes + length,
                                /*strict=*/true, /*allow_exceptions=*/false);
  if (metadata.is_discarded() || !metadata.is_object()) {
    return invalid("weight blob: metadata is not valid CBOR");
  }
  const auto tensors = metadata.find("tensors");
  if (tensors == metadata.end() || !tensors->is_object()) {
    return invalid("weight blob: metadata has no tensors");
  }
  WeightBlob result;
  for (const auto& [name, entry] : tensors->items()) {
    auto tensor = read_entry(entry, data);
    if (!tensor) return invalid(fmt::format("weight blob: {}: {}", name, tensor.error().text));
    result.tensors.emplace(name, std::move(*tensor));
  }
  if (const auto meta = metadata.find("metadata"); meta != metadata.end() && meta->is_object()) {
    if (const auto producer = meta->find("producer");
        producer != meta->end() && producer->is_string()) {
      result.producer = producer->get<std::string>();
    }
  }
  return result;
}

platform::Result<std::vector<std::vector<float>>> load_parameters(
    const WeightBlob& blob, const std::vector<ParameterSpec>& wanted) {
  std::vector<std::vector<float>> values;
  std::vector<std::string> import_errors;
  std::vector<std::string> missing;
  for (const auto& parameter : wanted) {
    const auto found = blob.tensors.find(parameter.name);
    if (found == blob.tensors.end()) {
      missing.push_back(parameter.name);
      values.emplace_back();
      continue;
    }
    const auto& tensor = found->second;
    const auto count = element_count(tensor.shape);
    if (tensor.dtype != "F32") {
      import_errors.push_back(fmt::format("{}: dtype {} is not F32", parameter.name, tensor.dtype));
    } else if (tensor.shape != parameter.shape) {
      import_errors.push_back(fmt::format("{}: shape {} where {} is needed", parameter.name,
                                          shape_text(tensor.shape), shape_text(parameter.shape)));
    } else if (!count || tensor.bytes.size() != *count * sizeof(float)) {
      import_errors.push_back(fmt::format("{}: {} bytes of data for the shape {}", parameter.name,
                                          tensor.bytes.size(), shape_text(tensor.shape)));
    } else {
      std::vector<float> data(*count);
      std::memcpy(data.data(), tensor.bytes.data(), tensor.bytes.size());
      values.push_back(std::move(data));
      continue;
    }
    values.emplace_back();
  }
  if (!import_errors.empty()) {
    return invalid(fmt::format("Import errors: {}", fmt::join(import_errors, ", ")));
  }
  if (!missing.empty()) {
    return invalid(fmt::format("Missing tensors: {}", fmt::join(missing, ", ")));
  }
  return values;
}

}  // namespace hand_detection::model
