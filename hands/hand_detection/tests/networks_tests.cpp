// The two networks on oneDNN against reference outputs that onnxruntime computed from the
// published models' own graphs on the same weights and inputs (bench/hand_peer makes them).
#include <cmath>
#include <cstring>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hands/hand_detection/model/embedded_weights.h"
#include "hands/hand_detection/model/hand_detection.h"
#include "hands/hand_detection/model/hand_landmark_full.h"
#include "hands/hand_detection/model/weight_blob.h"

namespace hand_detection {
namespace {

constexpr double kAbsolute = 2e-3;
constexpr double kRelative = 1e-4;

/// The reference fixture's input k: exact in f32.
std::vector<float> reference_input(std::size_t side, int k) {
  std::vector<float> data(side * side * 3);
  for (std::size_t i = 0; i < data.size(); ++i) {
    data[i] = float((i * 7919 + std::size_t(k + 1) * 104729) % 256) / 255.0f;
  }
  return data;
}

nlohmann::json reference() {
  std::ifstream in(HAND_NETWORK_REFERENCE);
  return nlohmann::json::parse(in);
}

void expect_matches_reference(const RuntimeModel& model, const nlohmann::json& cases,
                              std::size_t side) {
  ASSERT_EQ(cases.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    const auto input = reference_input(side, k);
    std::vector<std::vector<float>> outputs;
    for (const auto& shape : model.output_shapes) {
      std::size_t n = 1;
      for (auto d : shape) n *= d;
      outputs.emplace_back(n);
    }
    std::vector<std::span<float>> buffers(outputs.begin(), outputs.end());
    ASSERT_TRUE(run_model(model, model.input_shape, input, buffers));
    const auto& expected = cases[std::size_t(k)];
    ASSERT_EQ(expected.size(), outputs.size());
    for (std::size_t o = 0; o < outputs.size(); ++o) {
      ASSERT_EQ(expected[o]["size"].get<std::size_t>(), outputs[o].size());
      const auto& indices = expected[o]["indices"];
      const auto& values = expected[o]["values"];
      for (std::size_t j = 0; j < indices.size(); ++j) {
        const auto i = indices[j].get<std::size_t>();
        const double want = values[j].get<double>();
        const double got = outputs[o][i];
        ASSERT_NEAR(got, want, kAbsolute + kRelative * std::fabs(want))
            << "input " << k << ", output " << o << ", value " << i;
      }
    }
  }
}

TEST(Networks, the_palm_network_matches_the_reference_at_one_and_four_threads) {
  if (model::placeholder_weights()) GTEST_SKIP() << "built with placeholder weights";
  for (const std::size_t threads : {1u, 4u}) {
    auto model = model::hand_detection::from_embedded(WorkerPool::create(threads));
    ASSERT_TRUE(model) << model.error().display();
    EXPECT_EQ(model->input_shape, (std::vector<std::size_t>{1, 192, 192, 3}));
    EXPECT_EQ(model->output_shapes,
              (std::vector<std::vector<std::size_t>>{{1, 2016, 18}, {1, 2016, 1}}));
    expect_matches_reference(*model, reference()["palm"], 192);
  }
}

TEST(Networks, the_landmark_network_matches_the_reference) {
  if (model::placeholder_weights()) GTEST_SKIP() << "built with placeholder weights";
  auto model = model::hand_landmark_full::from_embedded(WorkerPool::create(2));
  ASSERT_TRUE(model) << model.error().display();
  EXPECT_EQ(model->output_shapes,
            (std::vector<std::vector<std::size_t>>{{1, 63}, {1, 1}, {1, 1}, {1, 63}}));
  expect_matches_reference(*model, reference()["landmark"], 224);
}

TEST(Networks, a_blob_without_a_tensor_fails_to_load_with_its_name) {
  const auto blob = model::read_weight_blob(model::palm_weight_blob());
  ASSERT_TRUE(blob);
  std::vector<model::NamedTensor> tensors;
  for (const auto& p : model::parameters_of(model::palm_layers())) {
    if (p.name == "conv2d5.bias") continue;
    const auto& t = blob->tensors.at(p.name);
    std::vector<float> data(t.bytes.size() / sizeof(float));
    std::memcpy(data.data(), t.bytes.data(), t.bytes.size());
    tensors.push_back({p.name, p.shape, std::move(data)});
  }
  const auto damaged = model::write_weight_blob(tensors, "test");
  ASSERT_TRUE(damaged);
  auto model = model::hand_detection::from_blob(*damaged, WorkerPool::create(1));
  ASSERT_FALSE(model);
  EXPECT_EQ(model.error().display(),
            "embedded weights failed to load: Missing tensors: conv2d5.bias");
  auto garbage =
      model::hand_landmark_full::from_blob(std::vector<std::uint8_t>(64, 7), WorkerPool::create(1));
  ASSERT_FALSE(garbage);
  EXPECT_EQ(garbage.error().display(),
            "embedded weights failed to load: weight blob: not a weight container");
}

}  // namespace
}  // namespace hand_detection
