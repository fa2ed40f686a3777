// The renderer's settings reset on a real folder: which entries go, which stay, and what it logs.
#include "app/features/settings/storage_reset.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <filesystem>

#include <gtest/gtest.h>

#include "shared/test_support/temp_folder.h"

namespace app::features::settings {
namespace {

void touch(const QString& path) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write("{}");
}

QStringList entries(const QString& folder) {
  return QDir(folder).entryList(
      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

struct ResetRun {
  tl::expected<int, ResetError> result;
  QStringList lines;
};

ResetRun reset(const QString& folder) {
  ResetRun run{0, {}};
  run.result = resetRiRididSettings(folder, [&](const QString& line) { run.lines << line; });
  return run;
}

TEST(StorageReset, only_regular_json_settings_files_without_calibration_in_their_name_go) {
  test_support::TempFolder temp;
  const QString outside = QString::fromStdString((temp.path() / "elsewhere.json").string());
  touch(outside);
  // The folder's own path holds both words the tests look for: only names count.
  const QString folder =
      QString::fromStdString((temp.path() / "json_calibration" / "storage").string());
  ASSERT_TRUE(QDir().mkpath(folder));
  for (const char* name : {"app_settings.json", "display_setups.json", "glasses.json.bad",
                           "xreal_air_calibration.json", "calibration.json.bad", "notes.txt",
                           "settings.json.tmp", ".hidden.json"}) {
    touch(folder + "/" + name);
  }
  ASSERT_TRUE(QDir().mkpath(folder + "/cache.json"));
  ASSERT_TRUE(QDir().mkpath(folder + "/logs"));
  touch(folder + "/logs/orvelxr.json");
  std::filesystem::create_symlink(outside.toStdString(), (folder + "/link.json").toStdString());

  const ResetRun run = reset(folder);
  ASSERT_TRUE(run.result.has_value());
  EXPECT_EQ(*run.result, 4);
  EXPECT_EQ(entries(folder),
            QStringList({"cache.json", "calibration.json.bad", "link.json", "logs", "notes.txt",
                         "settings.json.tmp", "xreal_air_calibration.json"}));
  EXPECT_TRUE(QFile::exists(folder + "/logs/orvelxr.json")) << "the reset does not recurse";
  EXPECT_TRUE(QFile::exists(outside)) << "a link is not followed";
  ASSERT_GE(run.lines.size(), 3);
  EXPECT_EQ(run.lines.front(), "Storage Directory: " + folder);
  EXPECT_EQ(run.lines[1], "Files: 11");
  EXPECT_EQ(run.lines.back(), "Files deleted");
  EXPECT_TRUE(run.lines.contains("File: " + folder + "/app_settings.json"));
}

TEST(StorageReset, an_empty_folder_counts_none_and_a_missing_one_is_an_error) {
  test_support::TempFolder temp;
  const QString folder = QString::fromStdString(temp.path().string());
  const ResetRun empty = reset(folder);
  ASSERT_TRUE(empty.result.has_value());
  EXPECT_EQ(*empty.result, 0);
  EXPECT_EQ(empty.lines,
            QStringList({"Storage Directory: " + folder, "Files: 0", "Files deleted"}));

  const ResetRun missing = reset(folder + "/absent");
  ASSERT_FALSE(missing.result.has_value());
  EXPECT_EQ(missing.result.error().kind, ResetError::Kind::NoFolder);
}

}  // namespace
}  // namespace app::features::settings
