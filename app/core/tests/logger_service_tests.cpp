#include "app/core/logging/logger_service.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QStringList>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/core/locator.h"
#include "app/core/logging/module_log.h"
#include "app/core/preferences.h"
#include "platform/error.h"
#include "shared/test_support/scoped_env.h"
#include "shared/test_support/temp_folder.h"

namespace app::core::logging {
namespace {

constexpr char kPreferences[] = "ui_preferences.json";
const std::regex kStamp(R"(\d\d-\d\d \d\d:\d\d:\d\d)");

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "the last record does not end with a line break";
  return lines;
}

QString folder_of(const test_support::TempFolder& temp, const std::string& name = "") {
  return QString::fromStdString((temp.path() / name).string());
}

// The lines of an error record after its text: the stack and the closing stamp line.
void expect_error_tail(const std::vector<std::string>& lines, std::size_t from) {
  ASSERT_GT(lines.size(), from);
  const std::size_t stack = lines.size() - 1 - from;
  EXPECT_GE(stack, 1u);
  EXPECT_LE(stack, 4u);
  for (std::size_t i = 0; i < stack; ++i) {
    const std::string& line = lines[from + i];
    EXPECT_EQ(line.rfind("#" + std::to_string(i) + "   ", 0), 0u) << line;
    EXPECT_GT(line.size(), 5u) << "an empty frame line";
    EXPECT_EQ(line.find("app::core::logging::"), std::string::npos) << line;
  }
  EXPECT_TRUE(std::regex_match(lines.back(), std::regex(R"(\d\d-\d\d \d\d:\d\d:\d\d \[ERROR\] )")))
      << "'" << lines.back() << "'";
}

TEST(LoggerService, writes_each_record_in_its_fixed_layout) {
  test_support::TempFolder temp;
  LoggerService logger;
  logger.init(folder_of(temp));
  const QString today = QDateTime::currentDateTime().toString(QStringLiteral("dd-MM"));
  logger.debug(QStringLiteral("first"));
  logger.info(QStringLiteral("two\nlines"));
  logger.error(QStringLiteral("it broke\nbadly"));
  ASSERT_TRUE(logger.flush());

  const auto lines = lines_of(temp.read("orvelxr.log"));
  ASSERT_GE(lines.size(), 6u);
  EXPECT_TRUE(std::regex_match(lines[0].substr(0, 14), kStamp)) << lines[0];
  EXPECT_EQ(lines[0].substr(0, 5), today.toStdString());
  EXPECT_EQ(lines[0].substr(14), " first");
  EXPECT_TRUE(std::regex_match(lines[1].substr(0, 14), kStamp));
  EXPECT_EQ(lines[1].substr(14), " two");
  EXPECT_EQ(lines[2], "lines");
  EXPECT_EQ(lines[3], "it broke");
  EXPECT_EQ(lines[4], "badly");
  expect_error_tail(lines, 5);
}

TEST(LoggerService, a_start_empties_the_previous_runs_file_and_keeps_it_private) {
  test_support::TempFolder temp;
  temp.write("orvelxr.log", "line of the last run\n");
  ::chmod((temp / "orvelxr.log").c_str(), 0644);
  LoggerService logger;
  logger.init(folder_of(temp));
  logger.info(QStringLiteral("this run"));
  ASSERT_TRUE(logger.flush());

  const std::string text = temp.read("orvelxr.log");
  EXPECT_EQ(text.find("last run"), std::string::npos);
  EXPECT_NE(text.find(" this run\n"), std::string::npos);
  struct stat info {};
  ASSERT_EQ(::stat((temp / "orvelxr.log").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(LoggerService, what_is_no_log_file_goes_aside_and_a_fresh_private_file_is_made) {
  enum class Kind { Link, HardLink, Fifo };
  for (const Kind kind : {Kind::Link, Kind::HardLink, Kind::Fifo}) {
    test_support::TempFolder temp;
    temp.write("other.txt", "someone else's file\n");
    ::chmod((temp / "other.txt").c_str(), 0644);
    const std::string log = (temp / "logs" / "orvelxr.log").string();
    std::filesystem::create_directories(temp / "logs");
    if (kind == Kind::Link) {
      ASSERT_EQ(::symlink((temp / "other.txt").c_str(), log.c_str()), 0);
    } else if (kind == Kind::HardLink) {
      ASSERT_EQ(::link((temp / "other.txt").c_str(), log.c_str()), 0);
    } else {
      ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0);  // no reader: a blocking open would never return
    }
    LoggerService logger;
    logger.init(folder_of(temp, "logs"));
    logger.info(QStringLiteral("this run"));
    ASSERT_TRUE(logger.flush());

    EXPECT_EQ(temp.read("other.txt"), "someone else's file\n");
    struct stat info {};
    ASSERT_EQ(::stat((temp / "other.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    ASSERT_EQ(::lstat((log + ".bad").c_str(), &info), 0) << "set aside";
    const bool kept_as_it_was = kind == Kind::Link       ? S_ISLNK(info.st_mode)
                                : kind == Kind::HardLink ? S_ISREG(info.st_mode)
                                                         : S_ISFIFO(info.st_mode);
    EXPECT_TRUE(kept_as_it_was);
    ASSERT_EQ(::lstat(log.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_NE(temp.read("logs/orvelxr.log").find(" this run\n"), std::string::npos);
    ASSERT_EQ(::stat((temp / "logs").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u) << "the folder is the user's alone";
  }
}

TEST(LoggerService, without_a_folder_the_support_folder_is_made_and_used) {
  for (const std::optional<QString>& given : {std::optional<QString>(), std::optional(QString())}) {
    test_support::TempFolder temp;
    const QString support = folder_of(temp, "support/orvel_xr");
    LoggerService logger([](const QString&) {}, [&] { return support; });
    logger.init(given);
    logger.debug(QStringLiteral("hello"));
    ASSERT_TRUE(logger.flush());
    EXPECT_EQ(logger.logFilePath(), support + "/orvelxr.log");
    EXPECT_NE(temp.read("support/orvel_xr/orvelxr.log").find(" hello\n"), std::string::npos);
  }
}

TEST(LoggerService, a_folder_that_cannot_be_made_leaves_the_logger_absent_and_calls_harmless) {
  test_support::TempFolder temp;
  temp.write("taken", "a file, not a folder");
  LoggerService logger;
  logger.init(folder_of(temp, "taken/logs"));
  logger.debug(QStringLiteral("dropped"));
  logger.error(QStringLiteral("dropped too"));
  EXPECT_TRUE(logger.flush());
  EXPECT_EQ(logger.logFilePath(), QString());
  EXPECT_FALSE(temp.exists("taken/logs/orvelxr.log"));
}

TEST(LoggerService, records_are_written_in_the_order_of_the_calls) {
  test_support::TempFolder temp;
  LoggerService logger;
  logger.init(folder_of(temp));
  for (int i = 0; i < 500; ++i) logger.info(QString::number(i));
  ASSERT_TRUE(logger.flush());
  const auto lines = lines_of(temp.read("orvelxr.log"));
  ASSERT_EQ(lines.size(), 500u);
  for (int i = 0; i < 500; ++i) EXPECT_EQ(lines[i].substr(15), std::to_string(i));
}

TEST(LoggerService, opening_the_folder_passes_the_remembered_folder_or_nothing) {
  test_support::TempFolder temp;
  QStringList opened;
  LoggerService before([&](const QString& f) { opened << f; }, [] { return QString(); });
  before.openLogDirectory();
  before.init(std::nullopt);  // no support folder either
  before.openLogDirectory();
  LoggerService after([&](const QString& f) { opened << f; }, [] { return QString(); });
  after.init(folder_of(temp));
  after.openLogDirectory();
  EXPECT_EQ(opened, QStringList({QString(), QString(), folder_of(temp)}));
}

// The folder of a test that runs in a process of its own: the child process runs the test again
// from its start and takes the parent's folder from `variable`; the parent owns the folder.
struct ChildFolder {
  explicit ChildFolder(const char* variable) {
    if (const char* given = std::getenv(variable)) {
      path = QString::fromUtf8(given);
    } else {
      temp.emplace();
      path = QString::fromStdString(temp->path().string());
    }
    env.emplace(variable, path.toStdString());
  }
  std::optional<test_support::TempFolder> temp;
  QString path;
  std::optional<test_support::ScopedEnv> env;
};

// What a process writes through its module loggers: records before the common start-up, then
// two errors and a preferences store that cannot write its file after it.
[[noreturn]] void log_through_the_shared_logger(const QString& folder) {
  const auto log = module_logger("app::core::tests");
  log->debug("before start-up");
  log->error(log_text(std::runtime_error("before start-up")));
  initLogger(folder);
  log->error(log_text(std::runtime_error("an exception")));
  log->error(log_text(platform::Error{platform::ErrorKind::Failed, "a platform error"}));
  // The store's folder is a file, so its write fails.
  Preferences store(std::filesystem::path(folder.toStdString()) / "not_a_folder" / kPreferences);
  (void)store.set_bool(QStringLiteral("key"), true);
  std::_Exit(LoggerService::shared().flush() ? 0 : 1);
}

// The process's logger is set up once, so it is used in a process of its own.
TEST(LoggerService, the_shared_logger_drops_early_records_and_writes_every_modules_errors) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ChildFolder folder("ORVELXR_SHARED_LOGGER_TEST_FOLDER");
  auto& temp = folder.temp;
  if (temp) temp->write("not_a_folder", "");
  EXPECT_EXIT(log_through_the_shared_logger(folder.path), testing::ExitedWithCode(0), "");

  const std::string text = temp->read("orvelxr.log");
  const auto lines = lines_of(text);
  EXPECT_EQ(text.find("before start-up"), std::string::npos);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "an exception");
  const auto second = std::find(lines.begin(), lines.end(), "a platform error");
  ASSERT_NE(second, lines.end());
  const std::string cannot_write =
      "cannot write " + (temp->path() / "not_a_folder" / kPreferences).string() + ": ";
  const auto third = std::find_if(second, lines.end(), [&](const std::string& line) {
    return line.rfind(cannot_write, 0) == 0;
  });
  ASSERT_NE(third, lines.end()) << text;
  expect_error_tail({lines.begin(), second}, 1);
  expect_error_tail({second, third}, 1);
  expect_error_tail({third, lines.end()}, 1);
}

// A process that empties the locator (as tests do between screens) and logs on.
[[noreturn]] void log_across_a_clear_of_the_locator(const QString& folder) {
  initLogger(folder);
  const LoggerService* before = &LoggerService::shared();
  Locator::instance().clear();
  module_logger("app::core::tests")->info("after the clear");
  // Still alive, held by the module loggers' sink: the same address is the same log.
  const bool same = &LoggerService::shared() == before;
  std::_Exit(same && LoggerService::shared().flush() ? 0 : 1);
}

TEST(LoggerService, the_shared_logger_stays_the_processs_log_past_a_clear_of_the_locator) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ChildFolder folder("ORVELXR_CLEARED_LOGGER_TEST_FOLDER");
  EXPECT_EXIT(log_across_a_clear_of_the_locator(folder.path), testing::ExitedWithCode(0), "");
  const auto lines = lines_of(folder.temp->read("orvelxr.log"));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines.front().ends_with(" after the clear")) << lines.front();
}

// A process whose Qt, QML and module messages go through the log behind "ORVELXR_LOG".
[[noreturn]] void log_qt_and_module_messages(const QString& folder) {
  initLogger(folder);
  {
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nItem {\n  width: missing.width\n}\n",
                      QUrl(QStringLiteral("qrc:/binding.qml")));
    delete component.create();
  }
  qDebug("a Qt debug line");
  const auto log = module_logger("app::core::tests");
  log->warn("a module warning");
  log->debug("a module debug line");
  module_logger("app::core::tests::quiet")->error("a quiet module's error");
  std::_Exit(LoggerService::shared().flush() ? 0 : 1);
}

TEST(LoggerService, qt_and_qml_messages_land_in_the_log_at_their_level_behind_the_filter) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ChildFolder folder("ORVELXR_QT_MESSAGES_TEST_FOLDER");
  test_support::ScopedEnv filter("ORVELXR_LOG", "info,app::core::tests::quiet=off");
  EXPECT_EXIT(log_qt_and_module_messages(folder.path), testing::ExitedWithCode(0), "");

  const std::string text = folder.temp->read("orvelxr.log");
  const auto lines = lines_of(text);
  const auto warning = [&](const std::string& pattern) {
    const std::regex record(R"(\d\d-\d\d \d\d:\d\d:\d\d \[WARN\] )" + pattern);
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return std::regex_match(line, record); });
  };
  EXPECT_TRUE(warning(R"(qrc:/binding\.qml:3:\d+: ReferenceError: missing is not defined)"))
      << text;
  EXPECT_TRUE(warning("a module warning")) << text;
  for (const char* filtered : {"a Qt debug line", "a module debug line", "a quiet module"}) {
    EXPECT_EQ(text.find(filtered), std::string::npos) << filtered << "\n" << text;
  }
}

}  // namespace
}  // namespace app::core::logging
