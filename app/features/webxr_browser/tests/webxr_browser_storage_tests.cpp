// The browser's storage over a preferences file: history rules, record fall-backs and the keys
// it writes.
#include <gtest/gtest.h>

#include "app/features/webxr_browser/webxr_browser_storage.h"
#include "shared/test_support/temp_folder.h"

namespace app::features::webxr_browser {
namespace {

class WebxrBrowserStorageTest : public ::testing::Test {
 protected:
  test_support::TempFolder temp;
  std::shared_ptr<core::Preferences> store =
      std::make_shared<core::Preferences>(temp / "ui_preferences.json");
  PreferencesWebxrBrowserStorage storage{store};

  static WebxrHistoryEntry visit(const QString& url, const QString& title = "T") {
    return {url, title, QDateTime(QDate(2026, 12, 27), QTime(9, 0))};
  }
  std::optional<QString> stored() const { return store->get_text("webxr_browser_history"); }
};

TEST_F(WebxrBrowserStorageTest, a_page_visited_again_moves_to_the_front_once) {
  ASSERT_TRUE(storage.addHistoryEntry(visit("https://a.org/")));
  ASSERT_TRUE(storage.addHistoryEntry(visit("https://b.org/")));
  auto list = storage.addHistoryEntry(visit("https://a.org/#section", "Again"));
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ(list->at(0).url, "https://a.org/#");
  EXPECT_EQ(list->at(0).title, "Again");
  EXPECT_EQ(storage.getHistory(), *list);
  // A fresh store over the same file reads what was written.
  PreferencesWebxrBrowserStorage reread(std::make_shared<core::Preferences>(store->file()));
  EXPECT_EQ(reread.getHistory(), *list);
}

TEST_F(WebxrBrowserStorageTest, keeps_the_newest_fifty_pages) {
  for (int i = 0; i < 51; ++i)
    ASSERT_TRUE(storage.addHistoryEntry(visit(QStringLiteral("https://site%1.org/").arg(i))));
  const auto list = storage.getHistory();
  ASSERT_EQ(list.size(), kMaxHistoryEntries);
  EXPECT_EQ(list.front().url, "https://site50.org/#");
  EXPECT_EQ(list.back().url, "https://site1.org/#");
}

TEST_F(WebxrBrowserStorageTest, removing_the_last_entry_removes_the_key) {
  ASSERT_TRUE(storage.addHistoryEntry(visit("https://a.org/")));
  ASSERT_TRUE(storage.addHistoryEntry(visit("https://b.org/")));
  auto left = storage.removeHistoryEntry("https://b.org/#old");
  ASSERT_TRUE(left);
  EXPECT_EQ(left->size(), 1u);
  EXPECT_TRUE(storage.removeHistoryEntry("https://a.org/")->empty());
  EXPECT_FALSE(stored());
  ASSERT_TRUE(storage.addHistoryEntry(visit("https://c.org/")));
  EXPECT_TRUE(storage.clearHistory()->empty());
  EXPECT_FALSE(stored());
}

TEST_F(WebxrBrowserStorageTest, an_empty_url_writes_nothing) {
  ASSERT_TRUE(storage.addHistoryEntry(visit("https://a.org/")));
  const auto before = stored();
  auto list = storage.addHistoryEntry(visit("   "));
  ASSERT_TRUE(list);
  EXPECT_EQ(list->size(), 1u);
  EXPECT_EQ(stored(), before);
}

TEST_F(WebxrBrowserStorageTest, broken_history_reads_empty_and_stays_stored) {
  for (const char* text : {"{not json", R"([{"url":42}])"}) {
    ASSERT_TRUE(store->set_text("webxr_browser_history", QString::fromUtf8(text)));
    EXPECT_TRUE(storage.getHistory().empty()) << text;
    EXPECT_EQ(stored(), QString::fromUtf8(text));
  }
}

TEST_F(WebxrBrowserStorageTest, settings_and_bindings_fall_back_to_defaults) {
  EXPECT_EQ(storage.getSessionSettings(), WebxrSessionSettings{});
  EXPECT_EQ(storage.getPlayModeBindings(), WebxrPlayModeBindings{});
  for (const char* text : {"", "nope", "[1,2]"}) {
    ASSERT_TRUE(store->set_text("webxr_session_settings", QString::fromUtf8(text)));
    ASSERT_TRUE(store->set_text("webxr_play_mode_bindings", QString::fromUtf8(text)));
    EXPECT_EQ(storage.getSessionSettings(), WebxrSessionSettings{}) << text;
    EXPECT_EQ(storage.getPlayModeBindings(), WebxrPlayModeBindings{}) << text;
  }
  const auto settings = WebxrSessionSettings{}.copyWith(100.0, true, true, 120.0);
  const auto bindings = WebxrPlayModeBindings{}.withKeys("forwardKeys", {"KeyE"});
  ASSERT_TRUE(storage.setSessionSettings(settings));
  ASSERT_TRUE(storage.setPlayModeBindings(bindings));
  EXPECT_EQ(storage.getSessionSettings(), settings);
  EXPECT_EQ(storage.getPlayModeBindings(), bindings);
  EXPECT_EQ(
      store->get_text("webxr_session_settings"),
      R"({"fov":100.0,"stereoEnabled":true,"passthroughEnabled":true,"passthroughFov":120.0})");
}

TEST_F(WebxrBrowserStorageTest, incognito_is_a_stored_bool_off_by_default) {
  EXPECT_FALSE(storage.incognitoModeEnabled());
  ASSERT_TRUE(storage.setIncognitoModeEnabled(true));
  EXPECT_TRUE(storage.incognitoModeEnabled());
  EXPECT_EQ(store->get_bool("incognitoModeEnabled"), true);
}

}  // namespace
}  // namespace app::features::webxr_browser
