#include "native_core/api/services/installed_apps.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>

#include "native_core/api/services/tests/service_test_support.h"
#include "shared/icon_cache/icon_cache.h"
#include "shared/test_support/scoped_env.h"

namespace native_core::api::services {
namespace {

namespace fs = std::filesystem;

class InstalledAppsTest : public ::testing::Test {
 protected:
  InstalledAppsTest() {
    fs::create_directories(root() / "bin");
    fs::create_directories(cache());
    // A program named like a set-up program, and two ordinary ones.
    for (const char* name : {"setup", "tool-a", "tool-b", "editor"}) {
      std::ofstream(root() / "bin" / name) << "#!/bin/sh\n";
      fs::permissions(root() / "bin" / name, fs::perms::owner_all);
    }
    write_icon_png(root() / "icon.png");
  }

  fs::path root() const { return folder_.path(); }
  fs::path cache() const { return root() / "cache"; }
  void entry(const std::string& where, const std::string& file, const std::string& body) {
    const auto path = root() / where / file;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "[Desktop Entry]\n" << body;
  }
  void write_icon_png(const fs::path& path) {
    const std::vector<std::uint8_t> pixels{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    auto stored = icon_cache::store_icon("fixture", root().string(), 2, 2, pixels);
    ASSERT_TRUE(stored);
    fs::rename(*stored, path);
  }
  installed_apps::Sources sources(std::string locale = "C") {
    return {{(root() / "user").string(), (root() / "system").string()},
            std::move(locale),
            cache().string()};
  }
  std::vector<std::string> names(const std::vector<models::InstalledAppInfo>& apps) {
    std::vector<std::string> out;
    for (const auto& a : apps) out.push_back(a.name);
    return out;
  }

  testing::TempFolder folder_;
  test_support::ScopedEnv path_{"PATH", (folder_.path() / "bin").string()};
};

TEST_F(InstalledAppsTest, menus_list_each_application_once_by_name) {
  entry("user", "editor.desktop",
        "Type=Application\nName=Editor\nName[de]=Bearbeiter\nExec=editor %F\n");
  entry("system", "editor.desktop", "Type=Application\nName=System Editor\nExec=editor\n");
  entry("system", "editor2.desktop",
        "Type=Application\nName=Another Editor\nExec=env EDITOR_HOME=/x X=1 editor\n");
  entry("system", "beta.desktop", "Type=Application\nName=beta\nExec=tool-a\n");
  entry("system", "kde/alpha.desktop", "Type=Application\nName=  Alpha  \nExec=tool-b\n");
  entry("system", "tool1.desktop", "Type=Application\nName=Tool\nExec=missing-one\n");
  entry("system", "tool2.desktop", "Type=Application\nName=Tool\nExec=missing-two\n");
  entry("system", "tool3.desktop", "Type=Application\nName=tool\nExec=missing-three\n");
  const auto apps = installed_apps::list_installed_apps(sources());
  EXPECT_EQ(names(apps), (std::vector<std::string>{"Alpha", "beta", "Editor", "Tool"}));
  EXPECT_EQ(apps[2].target_path, (root() / "bin/editor").string());
  EXPECT_EQ(apps[2].shortcut_path, (root() / "user/editor.desktop").string());
  // Missing programs are keyed by name, so the first "Tool" stands for all three.
  EXPECT_EQ(apps[3].target_path, std::nullopt);
  EXPECT_EQ(apps[3].shortcut_path, (root() / "system/tool1.desktop").string());

  EXPECT_EQ(names(installed_apps::list_installed_apps(sources("de_DE.UTF-8")))[1], "Bearbeiter");
}

TEST_F(InstalledAppsTest, entries_that_start_one_program_with_other_arguments_are_all_listed) {
  // Every Flatpak application is started by the same program.
  entry("system", "gimp.desktop", "Type=Application\nName=GIMP\nExec=tool-a run org.gimp %U\n");
  entry("system", "inkscape.desktop", "Type=Application\nName=Inkscape\nExec=tool-a run ink\n");
  entry("user", "gimp2.desktop", "Type=Application\nName=Gimp copy\nExec=tool-a run org.gimp\n");
  EXPECT_EQ(names(installed_apps::list_installed_apps(sources())),
            (std::vector<std::string>{"Gimp copy", "Inkscape"}));
}

TEST_F(InstalledAppsTest, entries_of_one_program_keep_their_own_icons) {
  // Two Flatpak-like entries: one program, each with its icon.
  const std::vector<std::uint8_t> red{255, 0, 0, 255}, blue{0, 0, 255, 255};
  auto a = icon_cache::store_icon("a", root().string(), 1, 1, red);
  auto b = icon_cache::store_icon("b", root().string(), 1, 1, blue);
  ASSERT_TRUE(a && b);
  entry("system", "gimp.desktop",
        "Type=Application\nName=GIMP\nExec=tool-a run org.gimp\nIcon=" + *a + "\n");
  entry("system", "ink.desktop",
        "Type=Application\nName=Inkscape\nExec=tool-a run ink\nIcon=" + *b + "\n");
  const auto apps = installed_apps::list_installed_apps(sources());
  ASSERT_EQ(apps.size(), 2u);
  ASSERT_TRUE(apps[0].icon_path && apps[1].icon_path);
  EXPECT_EQ(icon_cache::read_png(*apps[0].icon_path)->rgba, red);
  EXPECT_EQ(icon_cache::read_png(*apps[1].icon_path)->rgba, blue);
}

TEST_F(InstalledAppsTest, hidden_entries_help_and_set_up_programs_are_left_out) {
  entry("user", "gone.desktop", "Hidden=true\n");
  entry("system", "gone.desktop", "Type=Application\nName=Gone\nExec=tool-a\n");
  entry("system", "quiet.desktop", "Type=Application\nName=Quiet\nNoDisplay=true\nExec=tool-a\n");
  entry("system", "link.desktop", "Type=Link\nName=A link\nURL=https://example.org\n");
  entry("system", "try.desktop", "Type=Application\nName=Not here\nTryExec=absent\nExec=tool-a\n");
  entry("system", "u.desktop", "Type=Application\nName=Uninstall Foo\nExec=tool-a\n");
  entry("system", "h.desktop", "Type=Application\nName=Foo Help\nExec=tool-a\n");
  entry("system", "w.desktop", "Type=Application\nName=Foo Website\nExec=tool-a\n");
  entry("system", "d.desktop", "Type=Application\nName=Helpdesk\nExec=tool-a\n");
  entry("system", "s.desktop", "Type=Application\nName=Installer-free\nExec=setup\n");
  entry("system", "i.desktop", "Type=Application\nName=Plain Name\nExec=setup --now\n");
  entry("system", "o.desktop", "Type=Application\nName=OrvelXR\nExec=tool-a\n");
  entry("system", "e.desktop", "Type=Application\nName=\nExec=tool-a\n");
  EXPECT_TRUE(installed_apps::list_installed_apps(sources()).empty());
}

TEST_F(InstalledAppsTest, icons_are_extracted_once_and_again_when_deleted) {
  entry(
      "system", "editor.desktop",
      "Type=Application\nName=Editor\nExec=editor\nIcon=" + (root() / "icon.png").string() + "\n");
  const auto first = installed_apps::list_installed_apps(sources());
  ASSERT_EQ(first.size(), 1u);
  ASSERT_TRUE(first[0].icon_path);
  const fs::path icon = *first[0].icon_path;
  EXPECT_EQ(icon.parent_path(), cache());
  EXPECT_EQ(icon.filename().string(), icon_cache::icon_file_name((root() / "icon.png").string()));
  const auto pixels = icon_cache::read_png(icon.string());
  ASSERT_TRUE(pixels);
  EXPECT_EQ(pixels->width, 2u);

  const auto written = fs::last_write_time(icon);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(installed_apps::list_installed_apps(sources())[0].icon_path, icon.string());
  EXPECT_EQ(fs::last_write_time(icon), written);  // served from the cache

  fs::remove(icon);
  EXPECT_EQ(installed_apps::list_installed_apps(sources())[0].icon_path, icon.string());
  EXPECT_TRUE(fs::exists(icon));
}

TEST_F(InstalledAppsTest, a_broken_or_outdated_cached_file_is_made_again) {
  entry(
      "system", "editor.desktop",
      "Type=Application\nName=Editor\nExec=editor\nIcon=" + (root() / "icon.png").string() + "\n");
  const auto name = icon_cache::icon_file_name((root() / "icon.png").string());
  std::ofstream(cache() / name) << "truncated";
  const auto apps = installed_apps::list_installed_apps(sources());
  ASSERT_TRUE(apps[0].icon_path);
  EXPECT_TRUE(icon_cache::read_png(*apps[0].icon_path));

  // An icon drawn after the cached file was written replaces it.
  const auto old_time = fs::last_write_time(cache() / name) - std::chrono::hours(1);
  fs::last_write_time(cache() / name, old_time);
  installed_apps::list_installed_apps(sources());
  EXPECT_GT(fs::last_write_time(cache() / name), old_time);
}

TEST(IconCache, names_are_sixteen_hex_digits_of_the_path) {
  const auto name = icon_cache::icon_file_name("/usr/bin/gedit");
  ASSERT_EQ(name.size(), 20u);
  EXPECT_EQ(name.substr(16), ".png");
  EXPECT_EQ(name.find_first_not_of("0123456789abcdef"), 16u);
  EXPECT_EQ(icon_cache::icon_file_name("/usr/bin/gedit"), name);
  EXPECT_NE(icon_cache::icon_file_name("/usr/bin/gedit2"), name);
  // The hash runs over the path's bytes in 8-byte words and a tail: lengths around a word.
  EXPECT_NE(icon_cache::siphash13("12345678"), icon_cache::siphash13("1234567"));
  EXPECT_NE(icon_cache::siphash13(""), icon_cache::siphash13(std::string(1, '\0')));
}

TEST(IconCache, the_folder_is_private_and_a_planted_link_is_refused) {
  testing::TempFolder home;
  test_support::ScopedEnv cache("XDG_CACHE_HOME", home.path().string());
  auto folder = icon_cache::icon_cache_dir();
  ASSERT_TRUE(folder);
  EXPECT_EQ(*folder, (home.path() / "orvel_xr" / "icon_cache").string());
  struct stat info {};
  ASSERT_EQ(::stat(folder->c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  testing::TempFolder other;
  fs::remove_all(home.path() / "orvel_xr");
  fs::create_directory_symlink(other.path(), home.path() / "orvel_xr");
  EXPECT_EQ(icon_cache::icon_cache_dir(), std::nullopt);
}

TEST(IconCache, stored_pixels_read_back_and_bad_sizes_are_refused) {
  testing::TempFolder folder;
  const std::vector<std::uint8_t> rgba{10, 20, 30, 40, 50, 60, 70, 80};
  auto path = icon_cache::store_icon("/bin/x", folder.path().string(), 2, 1, rgba);
  ASSERT_TRUE(path);
  auto pixels = icon_cache::read_png(*path);
  ASSERT_TRUE(pixels);
  EXPECT_EQ(pixels->rgba, rgba);
  EXPECT_FALSE(icon_cache::store_icon("/bin/x", folder.path().string(), 3, 1, rgba));
  EXPECT_FALSE(icon_cache::store_icon("/bin/x", folder.path().string(), 0, 0, {}));
  // Nothing but the icon is left in the folder: the temporary file was renamed.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

TEST(IconCache, files_whose_chunks_overrun_them_or_that_are_no_png_are_refused) {
  testing::TempFolder folder;
  auto path = icon_cache::store_icon("/bin/x", folder.path().string(), 1, 1, {1, 2, 3, 4});
  ASSERT_TRUE(path);
  std::ifstream in(*path, std::ios::binary);
  const std::vector<char> good(std::istreambuf_iterator<char>(in), {});
  ASSERT_GT(good.size(), 33u);  // signature and header chunk

  const auto read_bytes = [&](std::vector<char> bytes) {
    const auto file = folder.path() / "case.png";
    std::ofstream(file, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return icon_cache::read_png(file.string());
  };
  EXPECT_TRUE(read_bytes(good));
  auto huge_chunk = good;
  huge_chunk[33] = 0x3F;  // the chunk after the header claims about a gigabyte
  auto cut = good;
  cut.resize(good.size() - 4);  // no whole end chunk
  // A 1 × 1 BMP, which the image decoder would read too.
  const std::vector<char> bmp = {'B', 'M', 58, 0, 0, 0, 0, 0, 0,  0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0,
                                 0,   0,   1,  0, 0, 0, 1, 0, 24, 0, 0,  0, 0, 0, 4,  0, 0, 0, 0, 0,
                                 0,   0,   0,  0, 0, 0, 0, 0, 0,  0, 0,  0, 0, 0, 9,  8, 7, 0};
  for (const auto& bytes : {huge_chunk, cut, bmp}) EXPECT_FALSE(read_bytes(bytes));
}

}  // namespace
}  // namespace native_core::api::services
