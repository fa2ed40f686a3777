// The UI's function ids name the same functions as native_core's table.

#include <gtest/gtest.h>

#include <set>

#include "native_core/bridge_generated/api_table.h"
#include "native_core/client/api_ids.h"

namespace native_core::bridge_generated {
namespace {

TEST(ApiIds, each_id_the_ui_sends_names_the_function_native_core_runs_under_it) {
  std::set<std::int32_t> seen;
  for (const auto& entry : client::api_ids::kAll) {
    EXPECT_TRUE(seen.insert(entry.id).second) << "id " << entry.id << " listed twice";
    const bridge::Function* function = api_table().find(entry.id);
    ASSERT_NE(function, nullptr) << entry.name;
    EXPECT_EQ(function->name, entry.name) << "id " << entry.id;
  }
  EXPECT_EQ(seen.size(), 53u);
}

}  // namespace
}  // namespace native_core::bridge_generated
