#include "platform/applications.h"
#include "shared/test_support/scoped_env.h"
#include "shared/test_support/temp_folder.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kEntry = R"([Desktop Action new]
Name=Not this one
Exec=wrong

[Desktop Entry]
# a comment
Type=Application
Name=Text Editor
Name[de]=Texteditor
Name[de_AT]=Texteditor (AT)
Name[sr@latin]=Uređivač
Exec=gedit --new-window %U
TryExec=gedit
Path=/tmp
Icon=org.gnome.gedit
Terminal=false
NoDisplay=false
Comment=Edit\stext\\files

[Desktop Action other]
Hidden=true
)";

TEST(DesktopEntry, fields_of_the_desktop_entry_group_only) {
  auto entry = parse_desktop_entry(kEntry, "C");
  ASSERT_TRUE(entry) << entry.error().text;
  EXPECT_EQ(entry->type, "Application");
  EXPECT_EQ(entry->name, "Text Editor");
  EXPECT_EQ(entry->exec, "gedit --new-window %U");
  EXPECT_EQ(entry->try_exec, "gedit");
  EXPECT_EQ(entry->working_dir, "/tmp");
  EXPECT_EQ(entry->icon, "org.gnome.gedit");
  EXPECT_FALSE(entry->hidden);
  EXPECT_FALSE(entry->no_display);
  EXPECT_FALSE(entry->terminal);
  EXPECT_FALSE(parse_desktop_entry("[Other]\nName=x\n", "C"));
}

TEST(DesktopEntry, localised_names_follow_the_locale_matching_order) {
  struct Case {
    std::string_view locale, name;
  };
  const Case cases[] = {{"de_AT.UTF-8", "Texteditor (AT)"},
                        {"de_DE.UTF-8", "Texteditor"},
                        {"de", "Texteditor"},
                        {"sr_RS@latin", "Uređivač"},
                        {"fr_FR.UTF-8", "Text Editor"},
                        {"C", "Text Editor"},
                        {"POSIX", "Text Editor"}};
  for (const auto& c : cases) {
    EXPECT_EQ(parse_desktop_entry(kEntry, c.locale)->name, c.name) << c.locale;
  }
}

TEST(DesktopEntry, flags_and_escapes) {
  auto entry = parse_desktop_entry(
      "[Desktop Entry]\nName = Spaced\\sName\nHidden=true\nNoDisplay=true\nTerminal=true\n", "C");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->name, "Spaced Name");
  EXPECT_TRUE(entry->hidden);
  EXPECT_TRUE(entry->no_display);
  EXPECT_TRUE(entry->terminal);
}

TEST(DesktopEntry, exec_field_codes_expand_to_arguments) {
  DesktopEntry entry;
  entry.name = "My App";
  entry.icon = "my-icon";
  entry.file_path = "/usr/share/applications/my.desktop";
  struct Case {
    std::string exec;
    std::vector<std::string> files;
    std::vector<std::string> argv;
  };
  const std::vector<Case> cases = {
      {"app %U", {}, {"app"}},
      {"app %F", {"/a b", "/c"}, {"app", "/a b", "/c"}},
      {"app %f --x", {"/a", "/b"}, {"app", "/a", "--x"}},
      {"app --file=%u", {"/a"}, {"app", "--file=/a"}},
      {"app %i %c %k",
       {},
       {"app", "--icon", "my-icon", "My App", "/usr/share/applications/my.desktop"}},
      {"app 100%% %d %D %n %N %v %m", {}, {"app", "100%"}},
      {R"("/opt/My App/bin" "quoted \"arg\"" "a\\b" "")",
       {},
       {"/opt/My App/bin", "quoted \"arg\"", "a\\b", ""}},
      {"  app   two\tspaces ", {}, {"app", "two", "spaces"}},
  };
  for (const auto& c : cases) {
    entry.exec = c.exec;
    auto argv = exec_arguments(entry, c.files);
    ASSERT_TRUE(argv) << c.exec << ": " << argv.error().text;
    EXPECT_EQ(*argv, c.argv) << c.exec;
  }
}

TEST(DesktopEntry, bad_exec_values_are_refused) {
  DesktopEntry entry;
  const std::pair<std::string, std::string> cases[] = {
      {"", "empty Exec"},
      {"%U", "empty Exec"},
      {"app \"open", "unterminated quote in Exec"},
      {"app %x", "unknown field code %x in Exec"},
      {"app --files=%F", "%F must stand alone in Exec"},
      {"app %", "incomplete field code in Exec"},
  };
  for (const auto& [exec, error] : cases) {
    entry.exec = exec;
    auto argv = exec_arguments(entry);
    ASSERT_FALSE(argv) << exec;
    EXPECT_EQ(argv.error().text, error);
    EXPECT_EQ(argv.error().kind, ErrorKind::Failed);
  }
}

TEST(DesktopEntry, command_keys_leave_out_field_codes_and_the_environment_only) {
  const auto key = [](std::string exec, std::string name = "App", std::string icon = "app") {
    DesktopEntry entry;
    entry.exec = std::move(exec);
    entry.name = std::move(name);
    entry.icon = std::move(icon);
    entry.file_path = "/x/" + entry.name + ".desktop";
    return exec_command_key(entry);
  };
  const std::string flatpak = "/bin/flatpak run org.Gimp.GIMP";
  EXPECT_EQ(key("/bin/Flatpak run org.GIMP.GIMP %U"),
            std::string("/bin/flatpak\0run\0org.gimp.gimp", 30));
  // Names, icons and entry files do not count; the arguments and the program do.
  EXPECT_EQ(key("/bin/flatpak run org.Gimp.GIMP %i %c %k", "GIMP", "gimp"),
            key("/bin/flatpak run org.Gimp.GIMP", "Other", "x"));
  EXPECT_EQ(key("env LANG=C /bin/flatpak run org.Gimp.GIMP"), key(flatpak));
  EXPECT_NE(key("/bin/flatpak run org.inkscape.Inkscape"), key(flatpak));
  EXPECT_EQ(key("app \"open"), std::nullopt);
  EXPECT_EQ(key("env A=1"), std::nullopt);
}

class ApplicationFoldersTest : public ::testing::Test {
 protected:
  void write(const fs::path& relative, std::string_view text) {
    folder_.write(relative.string(), std::string(text));
  }
  test_support::TempFolder folder_;
  const fs::path& root_ = folder_.path();
};

TEST_F(ApplicationFoldersTest, more_important_folders_shadow_entries_of_the_same_id) {
  write("user/applications/editor.desktop",
        "[Desktop Entry]\nType=Application\nName=Mine\nExec=a\n");
  write("user/applications/gone.desktop", "[Desktop Entry]\nHidden=true\n");
  write("system/applications/editor.desktop",
        "[Desktop Entry]\nType=Application\nName=Theirs\nExec=b\n");
  write("system/applications/gone.desktop",
        "[Desktop Entry]\nType=Application\nName=Gone\nExec=c\n");
  write("system/applications/kde/tool.desktop",
        "[Desktop Entry]\nType=Application\nName=Tool\nExec=d\n");
  write("system/applications/notes.txt", "not an entry");
  const auto entries =
      scan_desktop_entries({(root_ / "user/applications").string(),
                            (root_ / "system/applications").string(), (root_ / "missing").string()},
                           "C");
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "Mine");
  EXPECT_EQ(entries[0].desktop_id, "editor.desktop");
  EXPECT_EQ(entries[1].desktop_id, "gone.desktop");
  EXPECT_TRUE(entries[1].hidden);  // the user's hidden entry stands for the system's one
  EXPECT_EQ(entries[2].desktop_id, "kde-tool.desktop");
  EXPECT_EQ(entries[2].file_path, (root_ / "system/applications/kde/tool.desktop").string());
}

TEST_F(ApplicationFoldersTest, each_folder_is_walked_once_however_many_links_lead_to_it) {
  write("user/applications/editor.desktop",
        "[Desktop Entry]\nType=Application\nName=Editor\nExec=a\n");
  write("user/applications/kde/tool.desktop",
        "[Desktop Entry]\nType=Application\nName=Tool\nExec=b\n");
  // Links back into the folder itself and into its parent: each walk of them would walk them
  // again.
  fs::create_directory_symlink(".", root_ / "user/applications/again");
  fs::create_directory_symlink("..", root_ / "user/applications/kde/up");
  fs::create_directory_symlink(root_ / "user/applications", root_ / "user/applications/kde/home");
  // A system folder that is a link to the user's adds nothing.
  fs::create_directories(root_ / "system");
  fs::create_directory_symlink(root_ / "user/applications", root_ / "system/applications");
  const auto entries = scan_desktop_entries(
      {(root_ / "user/applications").string(), (root_ / "system/applications").string()}, "C");
  std::vector<std::string> ids;
  for (const auto& e : entries) ids.push_back(e.desktop_id);
  EXPECT_EQ(ids, (std::vector<std::string>{"editor.desktop", "kde-tool.desktop"}));
}

TEST_F(ApplicationFoldersTest, entries_that_are_no_regular_files_are_passed_over_without_waiting) {
  write("user/applications/editor.desktop",
        "[Desktop Entry]\nType=Application\nName=Editor\nExec=a\n");
  ASSERT_EQ(::mkfifo((root_ / "user/applications/fifo.desktop").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", root_ / "user/applications/zero.desktop");
  const auto entries = scan_desktop_entries({(root_ / "user/applications").string()}, "C");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "Editor");
}

TEST_F(ApplicationFoldersTest, folders_and_programs_follow_the_environment) {
  write("bin/my-tool", "#!/bin/sh\n");
  fs::permissions(root_ / "bin/my-tool", fs::perms::owner_all);
  write("bin/not-executable", "");
  fs::permissions(root_ / "bin/not-executable", fs::perms::owner_read);
  test_support::ScopedEnv path("PATH", (root_ / "bin").string());
  test_support::ScopedEnv data_home("XDG_DATA_HOME", (root_ / "data").string());
  test_support::ScopedEnv data_dirs("XDG_DATA_DIRS", "relative:" + (root_ / "share").string());
  EXPECT_EQ(find_program("my-tool"), (root_ / "bin/my-tool").string());
  EXPECT_EQ(find_program((root_ / "bin/my-tool").string()), (root_ / "bin/my-tool").string());
  EXPECT_EQ(find_program("missing"), std::nullopt);
  EXPECT_EQ(find_program("not-executable"), std::nullopt);
  EXPECT_EQ(application_folders(),
            (std::vector<std::string>{(root_ / "data/applications").string(),
                                      (root_ / "share/applications").string()}));

  write("share/icons/hicolor/48x48/apps/tool.png", "png");
  write("share/icons/hicolor/256x256/apps/tool.png", "png");
  write("share/icons/hicolor/512x512/apps/tool.png", "png");
  write("share/icons/hicolor/scalable/apps/tool.svg", "svg");
  write("share/icons/hicolor/512x512/apps/big.png", "png");
  write("share/icons/hicolor/scalable/apps/vector.svg", "svg");
  EXPECT_EQ(find_icon_file("tool"), (root_ / "share/icons/hicolor/256x256/apps/tool.png").string());
  EXPECT_EQ(find_icon_file("tool.png"),
            (root_ / "share/icons/hicolor/256x256/apps/tool.png").string());
  EXPECT_EQ(find_icon_file("big"), (root_ / "share/icons/hicolor/512x512/apps/big.png").string());
  // Without a PNG of it the scalable picture serves, as a path of its own too.
  const std::string vector = (root_ / "share/icons/hicolor/scalable/apps/vector.svg").string();
  EXPECT_EQ(find_icon_file("vector"), vector);
  EXPECT_EQ(find_icon_file("vector.svg"), vector);
  EXPECT_EQ(find_icon_file(vector), vector);
  write("share/icons/hicolor/48x48/apps/old.xpm", "xpm");
  EXPECT_EQ(find_icon_file((root_ / "share/icons/hicolor/48x48/apps/old.xpm").string()),
            std::nullopt);
  EXPECT_EQ(find_icon_file((root_ / "bin/my-tool").string()), std::nullopt);
  EXPECT_EQ(find_icon_file("../escape"), std::nullopt);
}

}  // namespace
}  // namespace platform
