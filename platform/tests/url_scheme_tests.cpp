// Registering the URL scheme: the desktop entry's quoting, the line-preserving edit of
// mimeapps.list, and both files written into a private XDG folder.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "platform/linux/xdg_url_scheme.h"
#include "shared/test_support/scoped_env.h"
#include "shared/test_support/temp_folder.h"

namespace platform::xdg {
namespace {

UrlSchemeHandler handler(std::string executable) {
  return {"orvelxr", "OrvelXR", std::move(executable)};
}

TEST(DesktopEntry, exec_quotes_the_program_path_as_one_argument) {
  struct Case {
    std::string path;
    std::string exec;
  };
  const Case cases[] = {
      {"/opt/orvelxr/orvelxr", R"(Exec="/opt/orvelxr/orvelxr" %u)"},
      {"/home/a b/orvelxr", R"(Exec="/home/a b/orvelxr" %u)"},
      {R"(/x/"q"/o)", R"(Exec="/x/\\"q\\"/o" %u)"},
      {"/x/$HOME/`id`/o", R"(Exec="/x/\\$HOME/\\`id\\`/o" %u)"},
      {R"(/x/back\slash)", R"(Exec="/x/back\\\\slash" %u)"},
      {"/x/100%/o", R"(Exec="/x/100%%/o" %u)"},
  };
  for (const auto& c : cases) {
    const auto entry = desktop_entry(handler(c.path));
    ASSERT_TRUE(entry) << c.path;
    EXPECT_NE(entry->find("\n" + c.exec + "\n"), std::string::npos) << *entry;
  }
}

TEST(DesktopEntry, names_the_scheme_handler_mime_type) {
  const auto entry = desktop_entry(handler("/usr/bin/orvelxr"));
  ASSERT_TRUE(entry);
  EXPECT_EQ(*entry,
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=OrvelXR\n"
            "Exec=\"/usr/bin/orvelxr\" %u\n"
            "MimeType=x-scheme-handler/orvelxr;\n"
            "NoDisplay=true\n"
            "Terminal=false\n");
}

TEST(DesktopEntry, refuses_what_cannot_be_written_safely) {
  EXPECT_FALSE(desktop_entry(handler("relative/orvelxr")));
  EXPECT_FALSE(desktop_entry(handler("/x/line\nExec=/bin/evil")));
  EXPECT_FALSE(desktop_entry({"Orvel XR", "OrvelXR", "/usr/bin/orvelxr"}));
  EXPECT_FALSE(desktop_entry({"", "OrvelXR", "/usr/bin/orvelxr"}));
}

TEST(MimeApps, the_default_entry_is_set_and_every_other_line_kept) {
  constexpr std::string_view mime = "x-scheme-handler/orvelxr";
  struct Case {
    std::string before;
    std::string after;
  };
  const Case cases[] = {
      {"", "[Default Applications]\nx-scheme-handler/orvelxr=orvelxr.desktop\n"},
      {"[Added Associations]\ntext/plain=ed.desktop;\n",
       "[Added Associations]\ntext/plain=ed.desktop;\n\n[Default Applications]\n"
       "x-scheme-handler/orvelxr=orvelxr.desktop\n"},
      {"# mine\n[Default Applications]\ntext/html=firefox.desktop\n\n[Added Associations]\n"
       "image/png=gimp.desktop;\n",
       "# mine\n[Default Applications]\ntext/html=firefox.desktop\n"
       "x-scheme-handler/orvelxr=orvelxr.desktop\n\n[Added Associations]\n"
       "image/png=gimp.desktop;\n"},
      {"[Default Applications]\nx-scheme-handler/orvelxr = old.desktop\ntext/html=ff.desktop",
       "[Default Applications]\nx-scheme-handler/orvelxr=orvelxr.desktop\ntext/html=ff.desktop\n"},
      // The same key in another section is not ours to change.
      {"[Removed Associations]\nx-scheme-handler/orvelxr=orvelxr.desktop\n",
       "[Removed Associations]\nx-scheme-handler/orvelxr=orvelxr.desktop\n\n"
       "[Default Applications]\nx-scheme-handler/orvelxr=orvelxr.desktop\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(with_default_application(c.before, mime, "orvelxr.desktop"), c.after) << c.before;
  }
}

TEST(XdgUrlScheme, registering_writes_both_files_into_the_users_folders) {
  test_support::TempFolder folder;
  test_support::ScopedEnv data("XDG_DATA_HOME", (folder / "data").string());
  test_support::ScopedEnv config("XDG_CONFIG_HOME", (folder / "config").string());
  folder.write("config/mimeapps.list", "[Default Applications]\ntext/html=ff.desktop\n");

  const auto scheme = make_url_scheme();
  ASSERT_TRUE(scheme->register_handler(handler("/opt/o r/orvelxr")));
  // A second start from another folder re-points the scheme.
  ASSERT_TRUE(scheme->register_handler(handler("/srv/orvelxr")));

  const auto entry = folder.read("data/applications/orvelxr.desktop");
  EXPECT_NE(entry.find("\nExec=\"/srv/orvelxr\" %u\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nMimeType=x-scheme-handler/orvelxr;\n"), std::string::npos);
  EXPECT_EQ(folder.read("config/mimeapps.list"),
            "[Default Applications]\ntext/html=ff.desktop\n"
            "x-scheme-handler/orvelxr=orvelxr.desktop\n");
  struct stat st {};
  ASSERT_EQ(::stat((folder / "data/applications/orvelxr.desktop").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST(XdgUrlScheme, a_mimeapps_list_that_is_no_regular_file_is_refused_without_waiting) {
  namespace fs = std::filesystem;
  test_support::TempFolder folder;
  test_support::ScopedEnv data("XDG_DATA_HOME", (folder / "data").string());
  test_support::ScopedEnv config("XDG_CONFIG_HOME", (folder / "config").string());
  const fs::path list = folder / "config/mimeapps.list";
  const std::function<void()> plants[] = {
      [&] { ASSERT_EQ(::mkfifo(list.c_str(), 0600), 0); },  // would wait for a writer
      [&] { fs::create_symlink("/dev/zero", list); },       // would never end
      [&] { std::ofstream(list) << std::string((1 << 20) + 1, '#'); },
  };
  for (const auto& plant : plants) {
    fs::remove_all(folder / "config");
    fs::create_directories(folder / "config");
    plant();
    const auto result = make_url_scheme()->register_handler(handler("/usr/bin/orvelxr"));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, ErrorKind::Refused) << result.error().text;
  }
}

TEST(XdgUrlScheme, a_linked_mimeapps_list_is_replaced_and_its_target_left_alone) {
  namespace fs = std::filesystem;
  test_support::TempFolder folder;
  test_support::ScopedEnv data("XDG_DATA_HOME", (folder / "data").string());
  test_support::ScopedEnv config("XDG_CONFIG_HOME", (folder / "config").string());
  folder.write("elsewhere/target.list", "[Default Applications]\ntext/html=ff.desktop\n");
  fs::create_directories(folder / "config");
  ::chmod((folder / "elsewhere/target.list").c_str(), 0600);
  fs::create_symlink(folder / "elsewhere/target.list", folder / "config/mimeapps.list");
  ASSERT_TRUE(make_url_scheme()->register_handler(handler("/usr/bin/orvelxr")));
  EXPECT_FALSE(fs::is_symlink(folder / "config/mimeapps.list"));
  EXPECT_EQ(folder.read("config/mimeapps.list"),
            "[Default Applications]\ntext/html=ff.desktop\n"
            "x-scheme-handler/orvelxr=orvelxr.desktop\n");
  EXPECT_EQ(folder.read("elsewhere/target.list"), "[Default Applications]\ntext/html=ff.desktop\n");
  struct stat st {};
  ASSERT_EQ(::stat((folder / "config/mimeapps.list").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);  // a new file of ours, not the target's mode
}

TEST(XdgUrlScheme, without_a_home_or_xdg_folders_registering_fails) {
  test_support::ScopedEnv data("XDG_DATA_HOME", std::nullopt);
  test_support::ScopedEnv config("XDG_CONFIG_HOME", "relative/ignored");
  test_support::ScopedEnv home("HOME", std::nullopt);
  const auto result = make_url_scheme()->register_handler(handler("/usr/bin/orvelxr"));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, ErrorKind::NotFound);
}

}  // namespace
}  // namespace platform::xdg
