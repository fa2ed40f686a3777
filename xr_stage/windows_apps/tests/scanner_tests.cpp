#include "xr_stage/windows_apps/scanner.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "shared/icon_cache/icon_cache.h"
#include "shared/test_support/log_capture.h"
#include "shared/test_support/scoped_env.h"
#include "shared/test_support/temp_folder.h"

namespace xr_stage::windows_apps::scanner {
namespace {

namespace fs = std::filesystem;
using test_support::ScopedEnv;

constexpr const char* kLogger = "xr_stage::windows_apps::scanner";

// Fixture trees: the user's entries in data/applications, the system's in system/applications,
// programs in bin, the icon cache below cache.
class ScannerTest : public ::testing::Test {
 protected:
  ScannerTest() {
    for (const char* name : {"notepad", "setup", "tool-a", "tool-b", "flatpak", "editor"}) {
      program(name);
    }
  }

  fs::path root() const { return folder_.path(); }
  fs::path cache_folder() const { return root() / "cache/orvel_xr/orvel_app_icons_v2"; }
  void program(const std::string& name) {
    fs::create_directories(root() / "bin");
    std::ofstream(root() / "bin" / name) << "#!/bin/sh\n";
    fs::permissions(root() / "bin" / name, fs::perms::owner_all);
  }
  void entry(const std::string& where, const std::string& file, const std::string& body) {
    const auto path = root() / where / "applications" / file;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "[Desktop Entry]\nType=Application\n" << body;
  }
  void app(const std::string& where, const std::string& file, const std::string& name,
           const std::string& exec) {
    entry(where, file, "Name=" + name + "\nExec=" + exec + "\n");
  }
  std::vector<std::string> names(const std::vector<InstalledApp>& apps) const {
    std::vector<std::string> out;
    for (const auto& a : apps) out.push_back(a.name);
    return out;
  }
  std::string in(const std::string& relative) const { return (root() / relative).string(); }

  test_support::TempFolder folder_;
  ScopedEnv data_home_{"XDG_DATA_HOME", (root() / "data").string()};
  ScopedEnv data_dirs_{"XDG_DATA_DIRS", (root() / "system").string()};
  ScopedEnv cache_home_{"XDG_CACHE_HOME", (root() / "cache").string()};
  ScopedEnv path_{"PATH", (root() / "bin").string()};
  ScopedEnv locale_{"LC_ALL", "C"};
};

TEST_F(ScannerTest, names_are_trimmed_sorted_by_lower_case_and_keep_their_initials) {
  app("system", "a.desktop", "  Notepad \t", "notepad");
  app("system", "b.desktop", "zoom", "missing-zoom");
  app("system", "c.desktop", "7-Zip File Manager", "missing-7z");
  app("system", "d.desktop",
      "\xc3\xa9"
      "diteur",
      "missing-editor");
  app("system", "e.desktop", "cherry", "missing-c");
  app("system", "f.desktop", "Banana", "missing-b");
  app("system", "g.desktop", "apple", "missing-a");
  test_support::LogCapture logs;
  const auto apps = scan_installed_apps();
  EXPECT_EQ(names(apps), (std::vector<std::string>{"7-Zip File Manager", "apple", "Banana",
                                                   "cherry", "Notepad", "zoom",
                                                   "\xc3\xa9"
                                                   "diteur"}));
  const std::pair<std::size_t, char32_t> initials[] = {
      {0, U'7'}, {1, U'A'}, {4, U'N'}, {5, U'Z'}, {6, U'\u00e9'}};
  for (const auto& [at, initial] : initials) EXPECT_EQ(apps[at].initial, initial) << at;
  EXPECT_EQ(apps[4].target_path, in("bin/notepad"));
  EXPECT_EQ(apps[4].shortcut_path, in("system/applications/a.desktop"));
  EXPECT_EQ(apps[5].target_path, std::nullopt);
  EXPECT_TRUE(logs.has(kLogger, "info|Windows Installed Apps: discovered 7 desktop applications"));
}

TEST_F(ScannerTest, help_set_up_programs_hidden_entries_and_this_system_are_left_out) {
  const char* skipped_names[] = {
      "Uninstall Foo",   "Foo Help", "Foo Release Notes", "Online Helpdesk", "xr_stage",
      "OrvelXR RiRidid", "   "};
  int n = 0;
  for (const char* name : skipped_names) {
    app("system", "s" + std::to_string(n++) + ".desktop", name, "tool-a");
  }
  app("system", "setup.desktop", "Foo", "setup --now");  // skipped by its program's name
  entry("system", "hidden.desktop", "Name=Gone\nExec=tool-b\nHidden=true\n");
  entry("system", "quiet.desktop", "Name=Quiet\nExec=tool-b\nNoDisplay=true\n");
  entry("system", "try.desktop", "Name=Absent\nExec=tool-b\nTryExec=not-installed\n");
  entry("system", "link.desktop", "Name=Site\nType=Link\nURL=https://example.org\n");
  EXPECT_TRUE(scan_installed_apps().empty());
  EXPECT_TRUE(is_skipped_app_name("About Box"));
  EXPECT_TRUE(is_skipped_app_name("SETUP WIZARD"));
  EXPECT_FALSE(is_skipped_app_name("xr_stage tools"));
  EXPECT_FALSE(is_skipped_app_name("Terminal"));
}

TEST_F(ScannerTest, one_entry_per_command_with_the_users_entry_first) {
  app("data", "editor.desktop", "My Editor", "editor %F");
  app("system", "editor.desktop", "Editor", "editor");  // shadowed: the same desktop id
  app("system", "editor2.desktop", "Editor Two", "env A=1 editor");  // the same command
  // One program, other arguments: Flatpak starts every app of its own.
  app("system", "gimp.desktop", "GIMP", "flatpak run org.gimp");
  app("system", "inkscape.desktop", "Inkscape", "flatpak run org.inkscape");
  // One name, two programs: both, in discovery order.
  app("system", "t1.desktop", "Tool", "tool-a");
  app("system", "t2.desktop", "Tool", "tool-b");
  // Programs that are missing are told apart by name only.
  app("system", "m1.desktop", "Ghost", "missing-one");
  app("system", "m2.desktop", "ghost", "missing-two");
  const auto apps = scan_installed_apps();
  ASSERT_EQ(names(apps),
            (std::vector<std::string>{"Ghost", "GIMP", "Inkscape", "My Editor", "Tool", "Tool"}));
  EXPECT_EQ(apps[3].shortcut_path, in("data/applications/editor.desktop"));
  EXPECT_EQ(apps[4].target_path, in("bin/tool-a"));
  EXPECT_EQ(apps[5].target_path, in("bin/tool-b"));
}

TEST_F(ScannerTest, icons_are_cached_privately_once_and_reused) {
  const std::vector<std::uint8_t> pixels(4 * 4 * 4, 200);
  auto icon = icon_cache::store_icon("fixture", root().string(), 4, 4, pixels);
  ASSERT_TRUE(icon);
  entry("system", "n.desktop", "Name=Notepad\nExec=notepad\nIcon=" + *icon + "\n");
  entry("system", "e.desktop", "Name=Editor\nExec=editor\nIcon=not-in-any-theme\n");
  const auto first = scan_installed_apps();
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].icon_path, std::nullopt);
  ASSERT_TRUE(first[1].icon_path);
  EXPECT_EQ(fs::path(*first[1].icon_path), cache_folder() / icon_cache::icon_file_name(*icon));
  struct stat info {};
  ASSERT_EQ(::stat(cache_folder().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  const auto written = fs::last_write_time(*first[1].icon_path);
  const auto second = scan_installed_apps();
  EXPECT_EQ(second[1].icon_path, first[1].icon_path);
  EXPECT_EQ(fs::last_write_time(*first[1].icon_path), written);
  EXPECT_TRUE(icon_cache::load_icon_rgba(*second[1].icon_path));
}

TEST_F(ScannerTest, entries_of_one_program_keep_their_own_icons) {
  // Every Flatpak app starts the same program, each with an icon of its own.
  const std::vector<std::uint8_t> red{255, 0, 0, 255}, blue{0, 0, 255, 255};
  auto a = icon_cache::store_icon("a", root().string(), 1, 1, red);
  auto b = icon_cache::store_icon("b", root().string(), 1, 1, blue);
  ASSERT_TRUE(a && b);
  entry("system", "gimp.desktop", "Name=GIMP\nExec=flatpak run org.gimp\nIcon=" + *a + "\n");
  entry("system", "ink.desktop", "Name=Inkscape\nExec=flatpak run ink\nIcon=" + *b + "\n");
  const auto apps = scan_installed_apps();
  ASSERT_EQ(apps.size(), 2u);
  ASSERT_TRUE(apps[0].icon_path && apps[1].icon_path);
  EXPECT_EQ(icon_cache::read_png(*apps[0].icon_path)->rgba, red);
  EXPECT_EQ(icon_cache::read_png(*apps[1].icon_path)->rgba, blue);
}

TEST_F(ScannerTest, an_icon_that_exists_only_as_svg_is_drawn_into_the_cache) {
  const auto svg = root() / "system/icons/hicolor/scalable/apps/vector.svg";
  fs::create_directories(svg.parent_path());
  std::ofstream(svg) << R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16">)"
                     << R"(<rect width="16" height="16" fill="#00ff00"/></svg>)";
  entry("system", "n.desktop", "Name=Notepad\nExec=notepad\nIcon=vector\n");
  const auto apps = scan_installed_apps();
  ASSERT_EQ(apps.size(), 1u);
  ASSERT_TRUE(apps[0].icon_path);
  const auto pixels = icon_cache::load_icon_rgba(*apps[0].icon_path);
  ASSERT_TRUE(pixels);
  EXPECT_EQ(pixels->width, icon_cache::kSvgIconSide);
  EXPECT_EQ(std::vector<int>(pixels->rgba.begin(), pixels->rgba.begin() + 4),
            (std::vector<int>{0, 255, 0, 255}));
}

TEST_F(ScannerTest, no_application_folders_give_an_empty_catalog) {
  ScopedEnv home("XDG_DATA_HOME", (root() / "nowhere").string());
  ScopedEnv dirs("XDG_DATA_DIRS", (root() / "nowhere-either").string());
  test_support::LogCapture logs;
  EXPECT_TRUE(scan_installed_apps().empty());
  EXPECT_TRUE(logs.has(kLogger, "info|Windows Installed Apps: discovered 0 desktop applications"));
}

}  // namespace
}  // namespace xr_stage::windows_apps::scanner
