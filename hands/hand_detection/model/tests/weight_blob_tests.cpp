#include "hands/hand_detection/model/weight_blob.h"

#include <algorithm>
#include <numeric>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hands/hand_detection/model/network_layers.h"

namespace hand_detection::model {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

std::uint32_t u32_at(const std::vector<std::uint8_t>& blob, std::size_t at) {
  return std::uint32_t(blob[at]) | std::uint32_t(blob[at + 1]) << 8 |
         std::uint32_t(blob[at + 2]) << 16 | std::uint32_t(blob[at + 3]) << 24;
}

/// Tensors for `parameters` whose values count up from `first`.
std::vector<NamedTensor> tensors_for(const std::vector<ParameterSpec>& parameters,
                                     float first = 0.0f) {
  std::vector<NamedTensor> tensors;
  for (const auto& p : parameters) {
    std::size_t count = 1;
    for (auto d : p.shape) count *= d;
    NamedTensor t{p.name, p.shape, std::vector<float>(count)};
    std::iota(t.data.begin(), t.data.end(), first);
    first += float(count);
    tensors.push_back(std::move(t));
  }
  return tensors;
}

const std::vector<ParameterSpec> kSmall{{"conv2d5.weight", {2, 1, 1, 1}},
                                        {"conv2d5.bias", {2}},
                                        {"conv2d10.bias", {3}},
                                        {"prelu1.alpha", {32}}};

TEST(WeightBlob, layout_aligns_every_tensor_and_sorts_the_metadata_by_name) {
  const auto blob = write_weight_blob(tensors_for(kSmall), "test producer");
  ASSERT_TRUE(blob) << blob.error().text;
  EXPECT_EQ(std::string(blob->begin(), blob->begin() + 4), "OXWB");
  EXPECT_EQ((*blob)[4], 1);
  EXPECT_EQ((*blob)[5], 0);
  const auto m = u32_at(*blob, 6);
  const std::size_t d = (10 + m + 255) / 256 * 256;
  EXPECT_TRUE(
      std::all_of(blob->begin() + 10 + m, blob->begin() + d, [](auto b) { return b == 0; }));

  const auto metadata =
      nlohmann::ordered_json::from_cbor(blob->begin() + 10, blob->begin() + 10 + m);
  std::vector<std::string> names;
  for (const auto& [name, entry] : metadata["tensors"].items()) {
    names.push_back(name);
    EXPECT_EQ(entry.begin().key(), "dtype");
    EXPECT_EQ(entry["data_offsets"][0].get<std::size_t>() % 256, 0u);
    EXPECT_EQ(entry["param_id"].get<std::uint64_t>(), parameter_id(name));
  }
  EXPECT_THAT(names, ::testing::ElementsAre("conv2d10.bias", "conv2d5.bias", "conv2d5.weight",
                                            "prelu1.alpha"));
  EXPECT_EQ(metadata["metadata"]["producer"], "test producer");
  // Walk order in the data: conv2d5.weight at 0, conv2d5.bias at 256, conv2d10.bias at 512,
  // prelu1.alpha at 768 and ending the blob.
  EXPECT_EQ(metadata["tensors"]["conv2d10.bias"]["data_offsets"],
            (nlohmann::ordered_json{512, 524}));
  EXPECT_EQ(blob->size(), d + 768 + 32 * 4);
  EXPECT_GE(parameter_id("x"), std::uint64_t(1) << 63);
}

TEST(WeightBlob, the_networks_blobs_have_the_expected_sizes) {
  struct Case {
    const std::vector<LayerSpec>& layers;
    std::size_t tensors;
    std::size_t data_start;
    std::size_t total;
  };
  const Case cases[] = {{palm_layers(), 157, 12288, 4560392},
                        {landmark_layers(), 102, 8192, 10877440}};
  for (const auto& c : cases) {
    const auto parameters = parameters_of(c.layers);
    ASSERT_EQ(parameters.size(), c.tensors);
    std::vector<NamedTensor> zeros;
    for (const auto& p : parameters) {
      std::size_t count = 1;
      for (auto dim : p.shape) count *= dim;
      zeros.push_back({p.name, p.shape, std::vector<float>(count)});
    }
    const auto blob = write_weight_blob(zeros, "orvelxr tflite_to_blob 1");
    ASSERT_TRUE(blob);
    EXPECT_EQ(blob->size(), c.total);
    EXPECT_EQ((10 + u32_at(*blob, 6) + 255) / 256 * 256, c.data_start);
  }
}

TEST(WeightBlob, walk_orders_follow_the_layer_tables) {
  const auto palm = parameters_of(palm_layers());
  EXPECT_EQ(palm[0], (ParameterSpec{"conv2d1.weight", {32, 3, 5, 5}}));
  EXPECT_EQ(palm[2], (ParameterSpec{"prelu1.alpha", {32}}));
  EXPECT_EQ(palm[3], (ParameterSpec{"conv2d2.weight", {32, 1, 5, 5}}));
  EXPECT_EQ(palm[5].name, "conv2d3.weight");
  EXPECT_EQ(palm[7].name, "prelu2.alpha");
  const auto head = std::find_if(palm.begin(), palm.end(),
                                 [](const auto& p) { return p.name == "conv2d55.weight"; });
  ASSERT_NE(head, palm.end());
  EXPECT_EQ(head->shape, (std::vector<std::size_t>{108, 256, 1, 1}));
  EXPECT_EQ((head + 2)->name, "conv2d56.weight");
  EXPECT_EQ((head + 4)->name, "conv2d57.weight");
  EXPECT_EQ(palm.back(), (ParameterSpec{"conv2d63.bias", {2}}));

  const auto landmark = parameters_of(landmark_layers());
  EXPECT_EQ(landmark[0], (ParameterSpec{"constant17", {1152, 63}}));
  EXPECT_EQ(landmark[7], (ParameterSpec{"constant97", {63}}));
  EXPECT_EQ(landmark[8], (ParameterSpec{"conv2d1.weight", {24, 3, 3, 3}}));
  EXPECT_EQ(landmark.back(), (ParameterSpec{"conv2d47.bias", {1152}}));
  EXPECT_EQ(convolution(landmark_layers(), "conv2d47").groups, 1152u);
}

TEST(WeightBlob, loading_takes_each_parameter_by_its_exact_name) {
  auto tensors = tensors_for(kSmall);
  tensors.push_back({"extra.weight", {1}, {9.0f}});
  const auto bytes = write_weight_blob(tensors, "p");
  ASSERT_TRUE(bytes);
  const auto blob = read_weight_blob(*bytes);
  ASSERT_TRUE(blob) << blob.error().text;
  EXPECT_EQ(blob->producer, "p");
  const auto loaded = load_parameters(*blob, kSmall);
  ASSERT_TRUE(loaded) << loaded.error().text;
  EXPECT_EQ((*loaded)[0], (std::vector<float>{0, 1}));
  EXPECT_EQ((*loaded)[2], (std::vector<float>{4, 5, 6}));
}

TEST(WeightBlob, loading_reports_import_errors_before_missing_tensors) {
  struct Case {
    std::vector<NamedTensor> tensors;
    std::string error;
  };
  auto without_bias = tensors_for(kSmall);
  without_bias.erase(without_bias.begin() + 1);
  auto short_alpha = tensors_for(kSmall);
  short_alpha[3] = {"prelu1.alpha", {31}, std::vector<float>(31)};
  auto short_alpha_and_missing = short_alpha;
  short_alpha_and_missing.erase(short_alpha_and_missing.begin() + 1);
  auto case_changed = tensors_for(kSmall);
  case_changed[0].name = "Conv2d5.weight";
  auto prefixed = tensors_for(kSmall);
  prefixed[0].name = "model.conv2d5.weight";
  const Case cases[] = {
      {without_bias, "Missing tensors: conv2d5.bias"},
      {short_alpha, "Import errors: prelu1.alpha: shape [31] where [32] is needed"},
      {short_alpha_and_missing, "Import errors: prelu1.alpha: shape [31] where [32] is needed"},
      {case_changed, "Missing tensors: conv2d5.weight"},
      {prefixed, "Missing tensors: conv2d5.weight"},
  };
  for (const auto& c : cases) {
    const auto bytes = write_weight_blob(c.tensors, "p");
    ASSERT_TRUE(bytes);
    const auto blob = read_weight_blob(*bytes);
    ASSERT_TRUE(blob);
    const auto loaded = load_parameters(*blob, kSmall);
    ASSERT_FALSE(loaded) << c.error;
    EXPECT_EQ(loaded.error().text, c.error);
  }
}

TEST(WeightBlob, metadata_order_and_padding_do_not_change_what_loads) {
  const auto bytes = write_weight_blob(tensors_for(kSmall), "p");
  ASSERT_TRUE(bytes);
  const auto m = u32_at(*bytes, 6);
  const std::size_t d = (10 + m + 255) / 256 * 256;
  auto metadata = nlohmann::ordered_json::from_cbor(bytes->begin() + 10, bytes->begin() + 10 + m);
  // The same data with the entries reversed and the metadata map's members swapped.
  nlohmann::ordered_json reversed_tensors = nlohmann::ordered_json::object();
  std::vector<std::string> names;
  for (const auto& [name, entry] : metadata["tensors"].items()) names.push_back(name);
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    reversed_tensors[*it] = metadata["tensors"][*it];
  }
  nlohmann::ordered_json shuffled;
  shuffled["metadata"] = metadata["metadata"];
  shuffled["tensors"] = reversed_tensors;
  const auto cbor = nlohmann::ordered_json::to_cbor(shuffled);
  std::vector<std::uint8_t> rebuilt(bytes->begin(), bytes->begin() + 6);
  for (int i = 0; i < 4; ++i) rebuilt.push_back(std::uint8_t(cbor.size() >> (8 * i)));
  rebuilt.insert(rebuilt.end(), cbor.begin(), cbor.end());
  rebuilt.resize((rebuilt.size() + 255) / 256 * 256, 0);
  rebuilt.insert(rebuilt.end(), bytes->begin() + std::ptrdiff_t(d), bytes->end());

  const auto original = load_parameters(*read_weight_blob(*bytes), kSmall);
  const auto blob = read_weight_blob(rebuilt);
  ASSERT_TRUE(blob) << blob.error().text;
  const auto loaded = load_parameters(*blob, kSmall);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(*loaded, *original);
}

TEST(WeightBlob, damaged_blobs_are_refused_without_reading_past_them) {
  const auto good = write_weight_blob(tensors_for(kSmall), "p");
  ASSERT_TRUE(good);
  auto truncated = *good;
  truncated.resize(truncated.size() - 4);  // the last tensor runs past the end
  auto long_metadata = *good;
  long_metadata[9] = 0x7F;  // M far beyond the blob
  auto bad_cbor = *good;
  bad_cbor[10] = 0xFF;
  auto bad_signature = *good;
  bad_signature[0] = 'X';
  const std::vector<std::uint8_t> tiny{'O', 'X', 'W'};
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::string error;
  };
  const Case cases[] = {
      {truncated, "weight blob: prelu1.alpha: data_offsets lie outside the data"},
      {long_metadata, "weight blob: metadata cut short"},
      {bad_cbor, "weight blob: metadata is not valid CBOR"},
      {bad_signature, "weight blob: not a weight container"},
      {tiny, "weight blob: not a weight container"},
  };
  for (const auto& c : cases) {
    const auto blob = read_weight_blob(c.bytes);
    ASSERT_FALSE(blob) << c.error;
    EXPECT_EQ(blob.error().text, c.error);
  }
}

}  // namespace
}  // namespace hand_detection::model
