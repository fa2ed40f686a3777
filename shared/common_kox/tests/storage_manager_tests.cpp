#include "shared/common_kox/storage_manager.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "shared/test_support/scoped_env.h"
#include "shared/test_support/temp_folder.h"

namespace common_kox::storage_manager {
namespace {

namespace fs = std::filesystem;

TEST(BaseStorageDirectory, follows_the_xdg_config_folder) {
  struct Case {
    std::optional<std::string> xdg_config_home;
    std::optional<std::string> home;
    std::string expected;
  };
  const Case cases[] = {
      {"/srv/cfg", "/home/ada", "/srv/cfg/orvel_xr/storage"},
      {"/srv/cfg/", "/home/ada", "/srv/cfg/orvel_xr/storage"},
      {std::nullopt, "/home/ada", "/home/ada/.config/orvel_xr/storage"},
      {"", "/home/ada/", "/home/ada/.config/orvel_xr/storage"},
      {"relative/cfg", "/home/ada", "/home/ada/.config/orvel_xr/storage"},  // ignored
      {"/home/jos\xC3\xA9/.cfg", "/x", "/home/jos\xC3\xA9/.cfg/orvel_xr/storage"},
      {"/", "/x", "/orvel_xr/storage"},
  };
  for (const auto& c : cases) {
    test_support::ScopedEnv config("XDG_CONFIG_HOME", c.xdg_config_home);
    test_support::ScopedEnv home("HOME", c.home);
    auto folder = base_storage_directory();
    ASSERT_TRUE(folder) << folder.error().message;
    EXPECT_EQ(*folder, c.expected) << c.xdg_config_home.value_or("(unset)");
    EXPECT_EQ(base_storage_directory(), folder);  // every call gives the same text
  }
}

TEST(BaseStorageDirectory, without_home_takes_the_users_home_from_the_password_database) {
  const passwd* entry = getpwuid(getuid());
  if (entry == nullptr || entry->pw_dir == nullptr || entry->pw_dir[0] != '/') {
    GTEST_SKIP() << "this user has no home in the password database";
  }
  const std::string expected = (fs::path(entry->pw_dir) / ".config/orvel_xr/storage").string();
  for (std::optional<std::string> home : {std::optional<std::string>{}, {""}, {"relative"}}) {
    test_support::ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
    test_support::ScopedEnv unset_home("HOME", home);
    auto folder = base_storage_directory();
    ASSERT_TRUE(folder) << folder.error().message;
    EXPECT_EQ(fs::path(*folder).lexically_normal(), fs::path(expected).lexically_normal());
  }
}

TEST(BaseStorageDirectory, does_not_create_the_folder) {
  test_support::TempFolder temp;
  test_support::ScopedEnv config("XDG_CONFIG_HOME", temp.path().string());
  auto folder = base_storage_directory();
  ASSERT_TRUE(folder);
  EXPECT_FALSE(fs::exists(*folder));
  EXPECT_FALSE(fs::exists(temp.path() / "orvel_xr"));
}

TEST(UiSocketName, is_the_socket_in_the_runtime_folder) {
  test_support::TempFolder run;  // made 0700
  test_support::ScopedEnv runtime("XDG_RUNTIME_DIR", run.path().string());
  EXPECT_EQ(ui_socket_name(), (run / "orvelxr.sock").string());
  test_support::ScopedEnv slash("XDG_RUNTIME_DIR", run.path().string() + "/");
  EXPECT_EQ(ui_socket_name(), (run / "orvelxr.sock").string());
}

TEST(UiSocketName, a_runtime_folder_others_may_enter_gives_way_to_a_private_one) {
  test_support::TempFolder temp;
  test_support::ScopedEnv tmpdir("TMPDIR", temp.path().string());
  const fs::path fallback = temp.path() / fmt::format("orvelxr-{}", getuid()) / "orvelxr.sock";
  fs::create_directory(temp / "shared");
  chmod((temp / "shared").c_str(), 01777);  // like /tmp: anyone may plant our names first
  fs::create_directory(temp / "open");
  chmod((temp / "open").c_str(), 0755);
  for (const fs::path& folder : {temp / "shared", temp / "open", temp / "missing"}) {
    SCOPED_TRACE(folder.string());
    test_support::ScopedEnv runtime("XDG_RUNTIME_DIR", folder.string());
    EXPECT_EQ(ui_socket_name(), fallback.string());
  }
}

TEST(UiSocketName, without_a_runtime_folder_makes_a_private_one_under_the_temp_folder) {
  test_support::TempFolder temp;
  test_support::ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
  test_support::ScopedEnv tmpdir("TMPDIR", temp.path().string());
  const fs::path folder = temp.path() / fmt::format("orvelxr-{}", getuid());

  auto name = ui_socket_name();
  ASSERT_TRUE(name) << name.error().message;
  EXPECT_EQ(*name, (folder / "orvelxr.sock").string());
  struct stat info {};
  ASSERT_EQ(lstat(folder.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 07777, 0700u);
  EXPECT_EQ(ui_socket_name(), name);  // the existing private folder is taken again
}

TEST(UiSocketName, refuses_a_fallback_folder_that_is_not_private) {
  test_support::ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
  const std::string folder_name = fmt::format("orvelxr-{}", getuid());
  struct Case {
    const char* what;
    void (*prepare)(const fs::path& folder, const fs::path& temp);
  };
  const Case cases[] = {
      {"readable by others",
       [](const fs::path& folder, const fs::path&) {
         fs::create_directory(folder);
         chmod(folder.c_str(), 0755);
       }},
      {"a file",
       [](const fs::path& folder, const fs::path&) {
         std::FILE* f = std::fopen(folder.c_str(), "w");
         std::fclose(f);
       }},
      {"a link to a private folder",
       [](const fs::path& folder, const fs::path& temp) {
         fs::create_directory(temp / "elsewhere");
         chmod((temp / "elsewhere").c_str(), 0700);
         fs::create_directory_symlink(temp / "elsewhere", folder);
       }},
  };
  for (const auto& c : cases) {
    test_support::TempFolder temp;
    test_support::ScopedEnv tmpdir("TMPDIR", temp.path().string());
    c.prepare(temp.path() / folder_name, temp.path());
    auto name = ui_socket_name();
    ASSERT_FALSE(name) << c.what;
    EXPECT_EQ(name.error().kind, StorageError::Kind::UnsafeFolder) << c.what;
  }
}

TEST(UiSocketName, refuses_a_fallback_folder_of_another_user) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can hand a folder to another user";
  test_support::TempFolder temp;
  test_support::ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
  test_support::ScopedEnv tmpdir("TMPDIR", temp.path().string());
  const fs::path folder = temp.path() / fmt::format("orvelxr-{}", getuid());
  fs::create_directory(folder);
  chmod(folder.c_str(), 0700);
  ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
  auto name = ui_socket_name();
  ASSERT_FALSE(name);
  EXPECT_EQ(name.error().kind, StorageError::Kind::UnsafeFolder);
}

TEST(UiSocketName, refuses_a_path_too_long_for_a_socket_address) {
  test_support::TempFolder temp;
  // A private runtime folder whose path has `length` characters.
  const auto runtime_of_length = [&](std::size_t length) {
    const std::size_t base = temp.path().string().size() + 1;
    const fs::path folder = temp.path() / std::string(length - base, 'r');
    fs::create_directory(folder);
    chmod(folder.c_str(), 0700);
    return folder.string();
  };
  test_support::ScopedEnv runtime("XDG_RUNTIME_DIR", runtime_of_length(96));  // 96 + 13 = 109
  auto name = ui_socket_name();
  ASSERT_FALSE(name);
  EXPECT_EQ(name.error().kind, StorageError::Kind::TooLong);
  test_support::ScopedEnv fits("XDG_RUNTIME_DIR", runtime_of_length(94));  // 94 + 13 = 107 bytes
  EXPECT_TRUE(ui_socket_name());
}

}  // namespace
}  // namespace common_kox::storage_manager
