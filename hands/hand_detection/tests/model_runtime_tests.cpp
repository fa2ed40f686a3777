#include "hands/hand_detection/model_runtime.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace hand_detection {
namespace {

using ::testing::Each;

/// Gives fixed outputs and counts its runs.
class ScriptedNetwork final : public NetworkBackend {
 public:
  explicit ScriptedNetwork(std::vector<std::vector<float>> outputs)
      : outputs_(std::move(outputs)) {}
  HandResult<std::vector<std::span<const float>>> forward(
      std::span<const float>, std::span<const std::size_t, 4>) override {
    ++runs;
    return std::vector<std::span<const float>>(outputs_.begin(), outputs_.end());
  }
  int runs = 0;

 private:
  std::vector<std::vector<float>> outputs_;
};

struct Palm {
  RuntimeModel model;
  ScriptedNetwork* network;
};

Palm palm_model() {
  auto network = std::make_unique<ScriptedNetwork>(std::vector<std::vector<float>>{
      std::vector<float>(36288, 1.5f), std::vector<float>(2016, 2.5f)});
  auto* raw = network.get();
  RuntimeModel model{
      ModelVariant::Palm, std::move(network), {1, 192, 192, 3}, {{1, 2016, 18}, {1, 2016, 1}}, {}};
  return {std::move(model), raw};
}

const std::vector<std::size_t> kShape{1, 192, 192, 3};

TEST(RunModel, checks_input_length_then_buffer_count_then_each_output) {
  auto [model, network] = palm_model();
  std::vector<float> boxes(36288, 0.0f), scores(2016, 0.0f), extra(1);
  const std::vector<float> input(110592), short_input(110591);
  struct Case {
    std::span<const float> input;
    std::vector<std::span<float>> outputs;
    std::string error;
  };
  std::vector<float> short_boxes(36287, 0.0f), short_scores(2015, 0.0f);
  const Case cases[] = {
      {short_input,
       {boxes, scores, extra},
       "input size mismatch: received 110591 values, expected 110592"},
      {input, {boxes, scores, extra}, "the palm network needs 2 output buffers"},
      {input,
       {short_boxes, scores},
       "output size mismatch: the network gives 36288 values, the buffer holds 36287"},
  };
  for (const auto& c : cases) {
    auto result = run_model(model, kShape, c.input, c.outputs);
    ASSERT_FALSE(result) << c.error;
    EXPECT_EQ(result.error().display(), c.error);
  }
  EXPECT_EQ(network->runs, 1);  // only the last case got as far as running
  EXPECT_THAT(short_boxes, Each(0.0f));

  // A good first output is written even when the second is refused.
  auto partial =
      run_model(model, kShape, input, std::vector<std::span<float>>{boxes, short_scores});
  ASSERT_FALSE(partial);
  EXPECT_THAT(boxes, Each(1.5f));
  EXPECT_THAT(short_scores, Each(0.0f));
}

TEST(RunModel, fills_every_buffer_and_ignores_shape_entries_past_four) {
  auto [model, network] = palm_model();
  std::vector<float> boxes(36288), scores(2016);
  const std::vector<float> input(110592);
  const std::vector<std::size_t> long_shape{1, 192, 192, 3, 7};
  ASSERT_TRUE(run_model(model, long_shape, input, std::vector<std::span<float>>{boxes, scores}));
  EXPECT_THAT(scores, Each(2.5f));

  RuntimeModel landmark{ModelVariant::Landmark, nullptr, {1, 224, 224, 3}, {}, {}};
  const std::vector<float> crop(224 * 224 * 3);
  auto refused = run_model(landmark, std::vector<std::size_t>{1, 224, 224, 3}, crop,
                           std::vector<std::span<float>>{boxes, scores});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().display(), "the landmark network needs 4 output buffers");
}

TEST(RunModel, output_shape_copies_or_names_the_missing_index) {
  auto [model, network] = palm_model();
  EXPECT_EQ(model.output_shape(0), (HandResult<std::vector<std::size_t>>({1, 2016, 18})));
  auto missing = model.output_shape(2);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().display(), "model has no output with index 2");
}

}  // namespace
}  // namespace hand_detection
