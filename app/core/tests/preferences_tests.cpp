#include "app/core/preferences.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "shared/test_support/log_capture.h"
#include "shared/test_support/scoped_env.h"
#include "shared/test_support/temp_folder.h"

namespace app::core {
namespace {

TEST(Preferences, a_second_store_reads_every_kind_the_first_wrote) {
  test_support::TempFolder folder;
  const auto file = folder / "ui_preferences.json";
  {
    Preferences first(file);
    ASSERT_TRUE(first.set_bool("flag", true));
    ASSERT_TRUE(first.set_int("count", -9007199254740993));
    ASSERT_TRUE(first.set_double("real", 2000.0));
    ASSERT_TRUE(first.set_text("text", QString::fromUtf8("Grüße \"quoted\"")));
    ASSERT_TRUE(first.set_text_list("list", {"a", "", "c"}));
  }
  Preferences second(file);
  EXPECT_EQ(second.get_bool("flag"), true);
  EXPECT_EQ(second.get_int("count"), -9007199254740993);
  EXPECT_EQ(second.get_double("real"), 2000.0);
  EXPECT_EQ(second.get_text("text"), QString::fromUtf8("Grüße \"quoted\""));
  EXPECT_EQ(second.get_text_list("list"), QStringList({"a", "", "c"}));
  EXPECT_EQ(second.keys(), QStringList({"flag", "count", "real", "text", "list"}));
}

TEST(Preferences, writes_one_compact_object_in_key_order_private_to_the_user) {
  test_support::TempFolder folder;
  Preferences store(folder / "ui_preferences.json");
  ASSERT_TRUE(store.set_text("z", "last"));
  ASSERT_TRUE(store.set_double("a", 1.0));
  ASSERT_TRUE(store.set_int("m", 3));
  ASSERT_TRUE(store.set_bool("z", false));  // a new value keeps the key's place
  EXPECT_EQ(folder.read("ui_preferences.json"), R"({"z":false,"a":1.0,"m":3})");
  struct stat st {};
  ASSERT_EQ(::stat((folder / "ui_preferences.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(Preferences, a_value_of_another_kind_reads_as_none) {
  test_support::TempFolder folder;
  folder.write(
      "p.json",
      R"({"b":1,"i":1.5,"d":2,"t":["x"],"l":["x",2],"n":null,"o":{"k":1},"big":18446744073709551615})");
  Preferences store(folder / "p.json");
  EXPECT_EQ(store.get_bool("b"), std::nullopt);
  EXPECT_EQ(store.get_int("i"), std::nullopt);
  EXPECT_EQ(store.get_double("d"), std::nullopt);
  EXPECT_EQ(store.get_text("t"), std::nullopt);
  EXPECT_EQ(store.get_text_list("l"), std::nullopt);
  EXPECT_EQ(store.get_text("n"), std::nullopt);
  EXPECT_EQ(store.get_int("big"), std::nullopt);
  EXPECT_EQ(store.get_bool("missing"), std::nullopt);
  // Values the store does not understand are kept, not dropped, when another key changes.
  ASSERT_TRUE(store.set_bool("new", true));
  EXPECT_NE(folder.read("p.json").find(R"("o":{"k":1})"), std::string::npos);
}

TEST(Preferences, an_unreadable_file_is_kept_as_bad_and_the_store_starts_empty) {
  // The last is JSON, but nests deeper than any file of ours: parsing it whole would cost
  // hundreds of megabytes at a few megabytes of brackets.
  const std::string deep = "{\"k\":" + std::string(300, '[') + std::string(300, ']') + "}";
  for (const std::string& content : {std::string("{not json"), std::string("[1,2]"),
                                     std::string("\"text\""), std::string(), deep}) {
    SCOPED_TRACE(content);
    test_support::TempFolder folder;
    folder.write("ui_preferences.json", content);
    test_support::LogCapture logs;
    Preferences store(folder / "ui_preferences.json");
    EXPECT_TRUE(store.keys().isEmpty());
    EXPECT_FALSE(folder.exists("ui_preferences.json"));
    EXPECT_EQ(folder.read("ui_preferences.json.bad"), content);
    ASSERT_TRUE(store.set_bool("isFirstTime", false));
    EXPECT_EQ(folder.read("ui_preferences.json"), R"({"isFirstTime":false})");
    EXPECT_EQ(folder.read("ui_preferences.json.bad"), content);
  }
}

TEST(Preferences, what_is_no_settings_file_goes_aside_and_a_save_makes_a_regular_file) {
  test_support::TempFolder folder;
  const auto file = folder / "ui_preferences.json";
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  test_support::LogCapture logs;
  Preferences store(file);
  EXPECT_TRUE(store.keys().isEmpty());
  EXPECT_FALSE(folder.exists("ui_preferences.json"));
  EXPECT_TRUE(std::filesystem::is_fifo(folder / "ui_preferences.json.bad"));
  ASSERT_TRUE(store.set_bool("isFirstTime", false));
  EXPECT_TRUE(std::filesystem::is_regular_file(file));
  EXPECT_EQ(folder.read("ui_preferences.json"), R"({"isFirstTime":false})");
}

TEST(Preferences, remove_drops_the_key_from_cache_and_file) {
  test_support::TempFolder folder;
  Preferences store(folder / "p.json");
  ASSERT_TRUE(store.set_int("keep", 1));
  ASSERT_TRUE(store.set_int("gone", 2));
  ASSERT_TRUE(store.remove("gone"));
  ASSERT_TRUE(store.remove("never_there"));
  EXPECT_FALSE(store.contains("gone"));
  EXPECT_EQ(folder.read("p.json"), R"({"keep":1})");
}

TEST(Preferences, a_failed_write_is_reported_and_the_cached_value_stays) {
  test_support::TempFolder folder;
  folder.write("blocker", "a file where the folder should be");
  test_support::LogCapture logs;
  Preferences store(folder / "blocker" / "p.json");
  auto written = store.set_text("k", "v");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().kind, PreferencesError::Kind::WriteFailed);
  EXPECT_EQ(store.get_text("k"), "v");
}

TEST(Preferences, the_default_file_is_in_the_config_folder_and_shared_by_its_users) {
  test_support::TempFolder folder;
  test_support::ScopedEnv config("XDG_CONFIG_HOME", folder.path().string());
  auto file = Preferences::default_file();
  ASSERT_TRUE(file);
  EXPECT_EQ(*file, folder / "orvel_xr" / "ui_preferences.json");
  auto first = Preferences::shared_default();
  auto second = Preferences::shared_default();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->get(), second->get());
  ASSERT_TRUE((*first)->set_bool("k", true));
  struct stat st {};
  ASSERT_EQ(::stat((folder / "orvel_xr").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

}  // namespace
}  // namespace app::core
