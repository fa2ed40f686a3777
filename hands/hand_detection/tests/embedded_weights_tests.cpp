#include "hands/hand_detection/model/embedded_weights.h"

#include <gtest/gtest.h>

#include "hands/hand_detection/model/network_layers.h"
#include "hands/hand_detection/model/weight_blob.h"

namespace hand_detection::model {
namespace {

TEST(EmbeddedWeights, both_blobs_are_aligned_and_hold_every_parameter) {
  struct Case {
    std::span<const std::uint8_t> blob;
    const std::vector<LayerSpec>& layers;
    std::size_t size;
  };
  const Case cases[] = {{palm_weight_blob(), palm_layers(), 4560392},
                        {landmark_weight_blob(), landmark_layers(), 10877440}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.blob.size(), c.size);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(c.blob.data()) % 256, 0u);
    const auto blob = read_weight_blob(c.blob);
    ASSERT_TRUE(blob) << blob.error().text;
    EXPECT_EQ(blob->producer, "orvelxr tflite_to_blob 1");
    for (const auto& [name, tensor] : blob->tensors) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(tensor.bytes.data()) % 256, 0u) << name;
    }
    const auto parameters = parameters_of(c.layers);
    EXPECT_EQ(blob->tensors.size(), parameters.size());
    const auto loaded = load_parameters(*blob, parameters);
    ASSERT_TRUE(loaded) << loaded.error().text;
  }
}

}  // namespace
}  // namespace hand_detection::model
