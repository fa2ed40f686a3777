#pragma once
// A network stand-in for the detector's tests: it answers each run with the outputs a test set,
// remembers the inputs it saw, and can fail chosen runs.

#include <memory>
#include <set>
#include <vector>

#include "hands/hand_detection/model_runtime.h"

namespace hand_detection::testing {

class ScriptedNetwork final : public NetworkBackend {
 public:
  std::vector<std::vector<float>> outputs;
  std::vector<std::vector<float>> inputs;
  std::set<std::size_t> failing_runs;  // by run number from 0

  HandResult<std::vector<std::span<const float>>> forward(
      std::span<const float> input, std::span<const std::size_t, 4>) override {
    const std::size_t run = inputs.size();
    inputs.emplace_back(input.begin(), input.end());
    if (failing_runs.contains(run)) return message_error("scripted failure");
    return std::vector<std::span<const float>>(outputs.begin(), outputs.end());
  }
};

/// A palm model of the real shapes; its outputs start as "nothing here" (very low scores).
inline RuntimeModel scripted_palm(ScriptedNetwork*& network) {
  auto owned = std::make_unique<ScriptedNetwork>();
  owned->outputs = {std::vector<float>(2016 * 18, 0.0f), std::vector<float>(2016, -100.0f)};
  network = owned.get();
  return RuntimeModel{
      ModelVariant::Palm, std::move(owned), {1, 192, 192, 3}, {{1, 2016, 18}, {1, 2016, 1}}, {}};
}

/// A landmark model whose 21 landmarks all sit at the network pixel (x, y).
inline RuntimeModel scripted_landmark(ScriptedNetwork*& network, float x = 112, float y = 112,
                                      float presence = 1.0f, float handedness = 0.9f) {
  auto owned = std::make_unique<ScriptedNetwork>();
  std::vector<float> landmarks;
  for (int k = 0; k < 21; ++k) landmarks.insert(landmarks.end(), {x, y, float(k) / 10});
  owned->outputs = {landmarks, {presence}, {handedness}, std::vector<float>(63, 0.0f)};
  network = owned.get();
  return RuntimeModel{ModelVariant::Landmark,
                      std::move(owned),
                      {1, 224, 224, 3},
                      {{1, 63}, {1, 1}, {1, 1}, {1, 63}},
                      {}};
}

}  // namespace hand_detection::testing
