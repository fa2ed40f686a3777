// The USB rules: the rules text, the check that the system holds them, and the hardened install
// with pkexec or by hand.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QFile>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "app/services/linux_rule_manager.h"
#include "app/services/tests/service_test_support.h"
#include "shared/test_support/temp_folder.h"

namespace app::services {
namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& path) {
  QFile file(QString::fromStdString(path.string()));
  return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

class RulesTest : public ::testing::Test {
 protected:
  RulesTest() {
    for (const char* name : {"etc", "lib", "tmp", "target"}) fs::create_directories(folder / name);
  }
  LinuxRuleManager::Setup setup() {
    LinuxRuleManager::Setup s;
    s.rules_folders = {folder / "etc", folder / "lib"};
    s.target_folder = folder / "target";
    s.temp_folder = folder / "tmp";
    s.find_pkexec = [this] { return pkexec; };
    s.run = [this](QStringList argv) -> QCoro::Task<ElevatedRun> {
      runs.push_back(argv);
      // What root would copy, read while the run lasts.
      staged_text = read_text(argv.value(5).toStdString());
      struct stat info {};
      staged_folder_mode =
          ::stat(fs::path(argv.value(5).toStdString()).parent_path().c_str(), &info) == 0
              ? (info.st_mode & 0777)
              : 0;
      co_return ElevatedRun{exit_code, QStringLiteral("out"), QStringLiteral("err")};
    };
    return s;
  }

  test_support::TempFolder folder;
  QString pkexec = QStringLiteral("/usr/bin/pkexec");
  int exit_code = 0;
  std::vector<QStringList> runs;
  std::string staged_text;
  unsigned staged_folder_mode = 0;
};

TEST_F(RulesTest, the_rules_grant_the_seated_user_every_glasses_id_and_nothing_else) {
  const std::string text = udev_rules_text().toStdString();
  EXPECT_NE(text.find("SUBSYSTEM==\"usb\", ATTRS{idVendor}==\"3318\", TAG+=\"uaccess\"\n"),
            std::string::npos);
  EXPECT_NE(text.find("KERNEL==\"hidraw*\", SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"35ca\", "
                      "TAG+=\"uaccess\"\n"),
            std::string::npos);
  // A chip maker's vendor id is matched only with the glasses' own products.
  EXPECT_NE(text.find("ATTRS{idVendor}==\"0483\", ATTRS{idProduct}==\"5750\""), std::string::npos);
  EXPECT_EQ(text.find("ATTRS{idVendor}==\"0483\", TAG"), std::string::npos);
  for (const char* never : {"MODE", "RUN", "0666", "GROUP"}) {
    EXPECT_EQ(text.find(never), std::string::npos) << never;
  }
}

TEST_F(RulesTest, rules_count_as_installed_only_with_the_shipped_content_under_their_name) {
  const std::string rules = udev_rules_text().toStdString();
  struct Case {
    const char* what;
    std::function<void()> arrange;
    bool installed;
  };
  const std::vector<Case> cases{
      {"nothing installed", [] {}, false},
      {"an older text in /etc", [&] { folder.write("etc/70-orvelxr-drivers.rules", "# old\n"); },
       false},
      {"the text under another name", [&] { folder.write("etc/99-other.rules", rules); }, false},
      {"a folder under the name",
       [&] { fs::create_directories(folder / "etc/70-orvelxr-drivers.rules"); }, false},
      {"the text in /usr/lib", [&] { folder.write("lib/70-orvelxr-drivers.rules", rules); }, true},
      {"the text in /etc", [&] { folder.write("etc/70-orvelxr-drivers.rules", rules); }, true},
  };
  for (const auto& c : cases) {
    for (const char* sub : {"etc", "lib"}) {
      fs::remove_all(folder / sub);
      fs::create_directories(folder / sub);
    }
    c.arrange();
    EXPECT_EQ(LinuxRuleManager(setup()).has_rules_installed(), c.installed) << c.what;
  }
  auto not_needed = setup();
  not_needed.rules_needed = false;
  EXPECT_TRUE(LinuxRuleManager(not_needed).has_rules_installed());
}

TEST_F(RulesTest, a_shipped_rules_file_is_what_counts_and_what_is_installed) {
  folder.write("shipped.rules", "# shipped by the package\n");
  auto s = setup();
  s.bundled_path = QString::fromStdString((folder / "shipped.rules").string());
  LinuxRuleManager rules(s);
  EXPECT_EQ(rules.bundled_rules(), QStringLiteral("# shipped by the package\n"));
  EXPECT_TRUE(QCoro::waitFor(rules.install_rules()));
  EXPECT_EQ(staged_text, "# shipped by the package\n");
}

TEST_F(RulesTest, install_passes_the_private_staged_copy_as_an_argument_to_a_fixed_script) {
  // A file planted where a shared temporary name would have been is never used.
  folder.write("tmp/70-orvelxr-drivers.rules", "RUN+=\"/bin/evil\"\n");
  LinuxRuleManager rules(setup());
  ASSERT_TRUE(QCoro::waitFor(rules.install_rules()));
  ASSERT_EQ(runs.size(), 1u);
  const QStringList& argv = runs[0];
  ASSERT_EQ(argv.size(), 7);
  EXPECT_EQ(argv[0], pkexec);
  EXPECT_EQ(argv[1], QStringLiteral("/bin/sh"));
  EXPECT_EQ(argv[2], QStringLiteral("-c"));
  EXPECT_EQ(argv[3], QStringLiteral("install -m 0644 -o root -g root -- \"$1\" \"$2\" &&\n"
                                    "udevadm control --reload-rules &&\n"
                                    "udevadm trigger\n"));
  EXPECT_EQ(argv[4], QStringLiteral("sh"));
  EXPECT_NE(argv[5], QString::fromStdString((folder / "tmp/70-orvelxr-drivers.rules").string()));
  EXPECT_TRUE(argv[5].endsWith(QStringLiteral("/70-orvelxr-drivers.rules")));
  EXPECT_EQ(argv[6], QString::fromStdString((folder / "target/70-orvelxr-drivers.rules").string()));
  EXPECT_EQ(staged_text, udev_rules_text().toStdString());
  EXPECT_EQ(staged_folder_mode, 0700u);
  // The staged copy and its folder are gone afterwards.
  EXPECT_FALSE(fs::exists(fs::path(argv[5].toStdString()).parent_path()));
  EXPECT_GE(services::testing::log_lines_ending_with("Result out, Err: err"), 1);
}

TEST_F(RulesTest, a_refused_or_failed_install_and_a_missing_pkexec_answer_false) {
  exit_code = 126;  // pkexec: authentication refused
  EXPECT_FALSE(QCoro::waitFor(LinuxRuleManager(setup()).install_rules()));
  EXPECT_EQ(runs.size(), 1u);
  pkexec.clear();
  LinuxRuleManager without(setup());
  EXPECT_FALSE(without.has_pkexec());
  EXPECT_FALSE(QCoro::waitFor(without.install_rules()));
  EXPECT_EQ(runs.size(), 1u);
}

TEST_F(RulesTest, the_manual_command_keeps_an_odd_temporary_path_one_word) {
  fs::create_directories(folder / "tmp/it's here");
  auto s = setup();
  s.temp_folder = folder / "tmp/it's here";
  const QString command = LinuxRuleManager(s).manual_rules_install_command();
  const QString prefix = QStringLiteral("sudo cp '");
  ASSERT_TRUE(command.startsWith(prefix)) << command.toStdString();
  EXPECT_TRUE(command.contains(QStringLiteral("it'\\''s here/orvelxr-udev-")));
  EXPECT_TRUE(command.endsWith(
      QStringLiteral("70-orvelxr-drivers.rules' ") +
      QString::fromStdString((folder / "target/70-orvelxr-drivers.rules").string()) +
      QStringLiteral(" &&\nsudo udevadm control --reload-rules &&\nsudo udevadm trigger\n")));
  EXPECT_EQ(shell_quoted(QStringLiteral("a b")), QStringLiteral("'a b'"));
}

TEST_F(RulesTest, the_copy_a_manual_command_names_lasts_until_the_app_ends) {
  std::vector<std::function<void()>> at_exit;
  auto s = setup();
  s.at_exit = [&](std::function<void()> clean_up) { at_exit.push_back(std::move(clean_up)); };
  const QString command = LinuxRuleManager(s).manual_rules_install_command();
  ASSERT_EQ(at_exit.size(), 1u);
  const auto staged = fs::directory_iterator(folder / "tmp");
  ASSERT_NE(staged, fs::directory_iterator()) << "the command's copy is there to be run";
  const fs::path staged_folder = staged->path();
  EXPECT_TRUE(command.contains(QString::fromStdString(staged_folder.string())));
  for (auto& clean_up : at_exit) clean_up();
  EXPECT_FALSE(fs::exists(staged_folder));
  EXPECT_TRUE(fs::is_empty(folder / "tmp"));
}

}  // namespace
}  // namespace app::services
