#include "app/services/web_view_environment.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "shared/test_support/temp_folder.h"

namespace app::services {
namespace {

TEST(WebViewEnvironment, is_made_once_where_a_web_view_exists_and_none_without) {
  test_support::TempFolder support;
  EXPECT_FALSE(initializeWebViewEnvironment(support.path(), false));
  EXPECT_FALSE(std::filesystem::exists(support.path() / "webview2"));
  const auto made = initializeWebViewEnvironment(support.path(), true);
  ASSERT_TRUE(made);
  EXPECT_TRUE(std::filesystem::is_directory(support.path() / "webview2"));
  test_support::TempFolder other;
  EXPECT_EQ(initializeWebViewEnvironment(other.path(), true), made) << "later calls give the same";
  EXPECT_EQ(webViewEnvironment(), made);
}

}  // namespace
}  // namespace app::services
