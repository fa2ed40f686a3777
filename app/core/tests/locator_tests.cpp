#include "app/core/locator.h"

#include <gtest/gtest.h>

#include <vector>

namespace app::core {
namespace {

struct First {
  std::vector<int>* ends;
  ~First() { ends->push_back(1); }
};
struct Second {
  std::vector<int>* ends;
  ~Second() { ends->push_back(2); }
};

TEST(Locator, keeps_the_registration_order_and_drops_the_last_first) {
  std::vector<int> ends;
  Locator locator;
  locator.add(std::make_unique<First>(&ends), "First");
  locator.add(std::make_unique<Second>(&ends), "Second");
  EXPECT_EQ(locator.order(), QStringList({"First", "Second"}));
  EXPECT_EQ(locator.get<Second>().ends, &ends);
  locator.clear();
  EXPECT_EQ(ends, std::vector<int>({2, 1}));
  EXPECT_EQ(locator.find<First>(), nullptr);
}

TEST(Locator, a_type_never_registered_is_not_found) {
  Locator locator;
  EXPECT_EQ(locator.find<First>(), nullptr);
  EXPECT_DEATH(locator.get<First>(), "service not registered");
}

}  // namespace
}  // namespace app::core
