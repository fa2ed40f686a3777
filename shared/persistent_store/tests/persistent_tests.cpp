#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "shared/common_kox/logging/logging.h"
#include "shared/persistent_store/persistent_store.h"
#include "shared/test_support/captured_stdout.h"
#include "shared/test_support/log_capture.h"
#include "shared/test_support/temp_folder.h"

namespace fs = std::filesystem;
namespace json = common_kox::json;
using persistent_store::init_persistent;
using persistent_store::Persistent;
using persistent_store::PersistentBuilder;
using persistent_store::StorageFormat;
using persistent_store::StoreError;

namespace {

struct Settings {
  std::string label = "default";
  float speed = 1.0f;
  bool flag = false;
  static auto json_schema() {
    return json::record("Settings", json::field("label", &Settings::label),
                        json::field("speed", &Settings::speed),
                        json::field("flag", &Settings::flag, false));
  }
  bool operator==(const Settings&) const = default;
};

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const fs::path& p, std::string_view text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

class PersistentTest : public ::testing::Test {
 protected:
  std::vector<std::string> log_lines() { return log_.lines(); }
  bool logged(std::string_view text) {
    for (const auto& line : log_lines()) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

  fs::path file() const { return dir_ / "storage" / "prefs.json"; }
  Persistent<Settings> open() { return init_persistent(dir_ / "storage", "prefs", Settings{}); }

  test_support::TempFolder temp_;
  const fs::path dir_ = temp_.path() / "storage";  // made by the store
  test_support::LogCapture log_;
};

constexpr std::string_view kDefaultText =
    "{\n  \"label\": \"default\",\n  \"speed\": 1.0,\n  \"flag\": false\n}";

TEST_F(PersistentTest, missing_file_is_created_with_the_default_in_pretty_form) {
  auto p = open();
  EXPECT_EQ(p.get(), Settings{});
  EXPECT_EQ(read_file(file()), kDefaultText);
  EXPECT_TRUE(logged("saved default prefs to " + file().string()));
  struct stat st {};
  ASSERT_EQ(::stat(file().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(PersistentTest, good_file_is_loaded_in_either_layout) {
  fs::create_directories(file().parent_path());
  write_file(file(), R"({"label":"mine","speed":2,"unknown":[1]})"
                     "\n  ");
  auto p = open();
  EXPECT_EQ(p.get(), (Settings{"mine", 2.0f, false}));
  EXPECT_TRUE(logged("loaded prefs from"));
  EXPECT_EQ(read_file(file()), R"({"label":"mine","speed":2,"unknown":[1]})"
                               "\n  ");
}

TEST_F(PersistentTest, undecodable_file_is_kept_as_bad_and_replaced_by_the_default) {
  struct Case {
    std::string text;
    std::string failure;
  };
  const Case cases[] = {
      {R"({"label":"x"})", "missing field `speed` at line 1 column 13"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"{\"label\":\"\xff\"}", "invalid utf-8 sequence of 1 bytes from index 10"},
      {std::string("{\"label\":\"x\",\"speed\":1}\0garbage", 31),
       "trailing characters at line 1 column 24"},
  };
  for (const auto& c : cases) {
    fs::remove_all(dir_);
    fs::create_directories(file().parent_path());
    fs::path bad = file();
    bad += ".bad";
    write_file(bad, "older");
    write_file(file(), c.text);
    ::test_support::capture_stdout();
    auto p = open();
    const std::string out = ::test_support::captured_stdout();
    EXPECT_EQ(out, "Failed to load persistent data: " + c.failure +
                       "\nKept unreadable Persistent file as: " + bad.string() + "\n");
    EXPECT_EQ(p.get(), Settings{});
    EXPECT_EQ(read_file(file()), kDefaultText);
    EXPECT_EQ(read_file(bad), c.text);
  }
  EXPECT_TRUE(
      logged("failed to load prefs from " + file().string() + " due to a deserialization error"));
  EXPECT_TRUE(logged("failed to parse prefs as pretty JSON"));
  EXPECT_TRUE(logged("failed to decode prefs as UTF-8"));
}

TEST_F(PersistentTest, what_is_no_settings_file_is_kept_aside_and_replaced_by_the_default) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    std::string failure;
  };
  const Case cases[] = {
      {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       "not a regular file"},
      {"link to an endless device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
       "not a regular file"},
      {"huge file",
       [](const fs::path& p) {
         write_file(p, "{}");
         fs::resize_file(p, std::uintmax_t{200} << 20);
       },
       "larger than 4194304 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_);
    fs::create_directories(file().parent_path());
    c.make(file());
    fs::path bad = file();
    bad += ".bad";
    ::test_support::capture_stdout();
    auto p = open();
    const std::string out = ::test_support::captured_stdout();
    EXPECT_EQ(out, "Failed to load persistent data: " + c.failure +
                       "\nKept unreadable Persistent file as: " + bad.string() + "\n");
    EXPECT_EQ(p.get(), Settings{});
    EXPECT_EQ(read_file(file()), kDefaultText);
    EXPECT_TRUE(fs::exists(fs::symlink_status(bad)));
  }
  EXPECT_TRUE(fs::is_character_file("/dev/zero"));
}

TEST_F(PersistentTest, link_to_a_regular_file_is_read_and_then_replaced_by_a_file_of_its_own) {
  fs::create_directories(file().parent_path());
  const auto target = temp_.path() / "dotfiles.json";
  const std::string linked = R"({"label":"linked","speed":3})";
  write_file(target, linked);
  fs::permissions(target, fs::perms(0644));
  fs::create_symlink(target, file());
  auto p = open();
  EXPECT_EQ(p.get(), (Settings{"linked", 3.0f, false}));
  ASSERT_TRUE(p.update([](Settings& s) { s.flag = true; }));
  EXPECT_FALSE(fs::is_symlink(file()));
  EXPECT_EQ(json::from_json<Settings>(read_file(file()))->flag, true);
  EXPECT_EQ(fs::status(file()).permissions(), fs::perms(0600));
  EXPECT_EQ(read_file(target), linked) << "what the link led to is left as it was";
}

TEST_F(PersistentTest, opening_removes_temporaries_of_interrupted_saves_by_dead_processes) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  const auto folder = file().parent_path();
  fs::create_directories(folder);
  const auto temp = [&](pid_t pid, const char* rest = "-3") {
    return folder / fmt::format(".prefs.json.tmp-{}{}", pid, rest);
  };
  const fs::path dead = temp(child);
  const fs::path kept[] = {
      temp(::getpid()),                                     // this process may be writing it
      temp(1),                                              // a running process
      temp(child, "-x"),                                    // not a temporary's name
      folder / fmt::format(".other.json.tmp-{}-3", child),  // another file's
  };
  write_file(dead, kDefaultText);
  for (const auto& k : kept) write_file(k, kDefaultText);
  auto p = open();
  EXPECT_FALSE(fs::exists(dead));
  for (const auto& k : kept) EXPECT_TRUE(fs::exists(k)) << k;
  EXPECT_TRUE(logged("removed " + dead.string() + " left by an interrupted save"));
}

TEST_F(PersistentTest, folder_where_the_file_should_be_stops_the_program_with_status_one) {
  fs::create_directories(file());
  EXPECT_EXIT(open(), ::testing::ExitedWithCode(1),
              "failed to initialize persistent data: Is a directory");
  EXPECT_TRUE(fs::is_directory(file()));
}

TEST_F(PersistentTest, a_file_that_cannot_be_opened_while_running_leaves_defaults_never_saved) {
  fs::create_directories(file());
  auto p = persistent_store::init_persistent_or_defaults(dir_ / "storage", "prefs", Settings{});
  EXPECT_EQ(p.get(), Settings{});
  EXPECT_TRUE(logged("prefs cannot be opened from " + file().string() +
                     ": Is a directory; going on with the defaults"));
  const auto refused = [&](const persistent_store::Result& r) {
    return !r &&
           r.error().text == "prefs cannot be saved to " + file().string() + ": Is a directory";
  };
  EXPECT_TRUE(refused(p.update([](Settings& s) { s.flag = true; })));
  EXPECT_TRUE(p.get().flag);  // the change is kept for this run
  EXPECT_TRUE(refused(p.revert_to_default()));
  EXPECT_TRUE(refused(p.reload()));
  EXPECT_TRUE(fs::is_directory(file()));
  EXPECT_TRUE(fs::is_empty(file()));
}

TEST_F(PersistentTest, update_persist_reload_revert) {
  auto p = open();
  ASSERT_TRUE(p.update([](Settings& s) { s.label = "changed"; }));
  EXPECT_EQ(read_file(file()),
            "{\n  \"label\": \"changed\",\n  \"speed\": 1.0,\n  \"flag\": false\n}");
  EXPECT_TRUE(logged("saved new prefs to"));

  // Another writer changed the file: reload sees it.
  write_file(file(), R"({"label":"other","speed":3.5})");
  ASSERT_TRUE(p.reload());
  EXPECT_EQ(p.get().label, "other");

  // A broken file: reload fails and keeps the value and the file.
  write_file(file(), "{");
  auto broken = p.reload();
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().kind, StoreError::Kind::JsonDeserialization);
  EXPECT_EQ(p.get().label, "other");
  EXPECT_EQ(read_file(file()), "{");

  // A missing file: the filesystem error is returned.
  fs::remove(file());
  auto missing = p.reload();
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, StoreError::Kind::Filesystem);
  EXPECT_TRUE(
      logged("failed to reload prefs from " + file().string() + ": No such file or directory"));

  p.get_mut().speed = 9.0f;
  ASSERT_TRUE(p.revert_to_default());
  EXPECT_EQ(p.get(), Settings{});
  EXPECT_EQ(read_file(file()), kDefaultText);
}

TEST_F(PersistentTest, non_finite_value_is_refused_and_leaves_the_file_untouched) {
  auto p = open();
  auto failed = p.update([](Settings& s) { s.speed = std::nanf(""); });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind, StoreError::Kind::JsonSerialization);
  EXPECT_TRUE(std::isnan(p.get().speed));  // the change stays in memory
  EXPECT_EQ(read_file(file()), kDefaultText);
  EXPECT_TRUE(
      logged("failed to save new prefs to " + file().string() + " due to a serialization error"));
}

TEST_F(PersistentTest, save_into_a_removed_folder_fails_with_a_filesystem_error) {
  auto p = open();
  fs::remove_all(dir_);
  auto failed = p.persist();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind, StoreError::Kind::Filesystem);
  EXPECT_FALSE(fs::exists(file()));
}

TEST_F(PersistentTest, marked_changes_cost_one_save_and_a_failed_save_waits_for_the_next_try) {
  auto p = open();
  for (const char* label : {"one", "two", "three"}) {
    p.get_mut().label = label;
    p.mark_changed();
  }
  ASSERT_TRUE(p.save_changes());
  ASSERT_TRUE(p.save_changes());  // nothing waits any more
  EXPECT_EQ(
      log_.count("persistent_store::persistent", "info|saved new prefs to " + file().string()), 1u);
  EXPECT_EQ(json::from_json<Settings>(read_file(file()))->label, "three");

  // The folder is gone: the change is neither saved nor lost.
  fs::remove_all(dir_);
  ASSERT_FALSE(p.update([](Settings& s) {
    s.label = "four";
    s.speed = 2.0f;
  }));
  EXPECT_TRUE(p.has_unsaved_change());
  ASSERT_FALSE(p.save_changes());
  fs::create_directories(file().parent_path());
  ASSERT_TRUE(p.save_changes());
  EXPECT_FALSE(p.has_unsaved_change());
  EXPECT_EQ(*json::from_json<Settings>(read_file(file())), (Settings{"four", 2.0f, false}));

  // The file can be given another value than memory holds.
  p.get_mut().flag = true;
  p.mark_changed(Settings{"on disk", 5.0f, false});
  ASSERT_TRUE(p.save_changes());
  EXPECT_EQ(json::from_json<Settings>(read_file(file()))->label, "on disk");
  EXPECT_TRUE(p.get().flag);

  // A value that cannot be written is not tried again.
  p.get_mut().speed = std::nanf("");
  p.mark_changed();
  ASSERT_FALSE(p.save_changes());
  EXPECT_FALSE(p.has_unsaved_change());
}

TEST_F(PersistentTest, reload_and_update_applies_the_change_to_the_file_content) {
  auto p = open();
  write_file(file(), R"({"label":"from the other program","speed":1})");
  ASSERT_TRUE(p.reload_and_update([](Settings& s) { s.flag = true; }));
  EXPECT_EQ(p.get(), (Settings{"from the other program", 1.0f, true}));
  EXPECT_EQ(*json::from_json<Settings>(read_file(file())), p.get());
}

TEST_F(PersistentTest, builder_rules) {
  fs::create_directories(dir_);
  const auto path = dir_ / "raw.json";
  write_file(path, "broken");
  auto reverting = PersistentBuilder<Settings>()
                       .name("raw")
                       .format(StorageFormat::Json)
                       .path(path)
                       .default_value(Settings{})
                       .revertible(true)
                       .revert_to_default_on_deserialization_errors(true)
                       .build();
  ASSERT_TRUE(reverting);
  EXPECT_EQ(reverting->get(), Settings{});
  EXPECT_EQ(read_file(path), R"({"label":"default","speed":1.0,"flag":false})");
  EXPECT_TRUE(logged("attempting to revert raw to default in"));

  auto unloaded = PersistentBuilder<Settings>()
                      .name("lazy")
                      .format(StorageFormat::Json)
                      .path(dir_ / "lazy.json")
                      .default_value(Settings{})
                      .loaded(false)
                      .revertible(true)
                      .build();
  ASSERT_TRUE(unloaded);
  EXPECT_TRUE(fs::exists(dir_ / "lazy.json"));
  EXPECT_DEATH((void)unloaded->get(), "tried to get unloaded lazy");
  ASSERT_TRUE(unloaded->revert_to_default());
  EXPECT_FALSE(unloaded->is_loaded());

  EXPECT_DEATH(PersistentBuilder<Settings>().name("x").format(StorageFormat::Json).build(),
               "persistent resource path is not set");
  EXPECT_DEATH(PersistentBuilder<Settings>()
                   .name("x")
                   .format(StorageFormat::Json)
                   .path(dir_ / "x.json")
                   .default_value(Settings{})
                   .revert_to_default_on_deserialization_errors(true)
                   .build(),
               "revert to default on deserialization errors is set for a non-revertible");
  EXPECT_FALSE(fs::exists(dir_ / "x.json"));
}

}  // namespace
