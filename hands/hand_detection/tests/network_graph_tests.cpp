// Shapes the graph builder records for the values it defines.
#include <gtest/gtest.h>

#include "hands/hand_detection/model/network_graph.h"

namespace hand_detection::model {
namespace {

TEST(NetworkGraph, values_made_from_an_existing_shape_keep_it_while_the_table_grows) {
  auto graph = NetworkGraph::create(1);
  ASSERT_TRUE(graph) << graph.error().text;
  const Dims shape{1, 4, 4, 2};
  auto x = graph->external(shape, 0, true);
  const std::vector<float> alpha(2, 0.25f);
  // Each result reads its shape from the table it is added to, so every growth is crossed.
  for (int i = 0; i < 40; ++i) {
    x = i % 2 == 0 ? graph->add(x, x) : graph->prelu(x, alpha);
    ASSERT_EQ(graph->dims(x), shape) << "after " << i + 1 << " layers";
  }
  EXPECT_EQ(graph->failure(), "");
}

}  // namespace
}  // namespace hand_detection::model
