#include "app/services/file_service.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/core/licenses.h"
#include "shared/test_support/temp_folder.h"

namespace app::services {
namespace {

class FileServiceTest : public ::testing::Test {
 protected:
  FileServiceTest()
      : service(
            {folder / "cache", folder / "Documents", folder / "data", folder / "P"},
            [this](const QString& path) {
              opened.push_back(path);
              return opener_works;
            },
            [this](const QString& path) { failed.push_back(path); }) {
    service.init();
  }
  QString at(const std::string& relative) const {
    return QString::fromStdString((folder / relative).string());
  }

  test_support::TempFolder folder;
  bool opener_works = true;
  QStringList opened;
  QStringList failed;
  FileService service;
};

TEST_F(FileServiceTest, every_place_is_built_from_the_program_and_user_folders) {
  const std::vector<std::pair<QString, QString>> places = {
      {service.riRididBinary(), at("P/binaries/xr_stage")},
      {service.glassesSdkPath(), at("P/binaries/libglasses.so")},
      {service.windowsDllFolderPath(), at("P/binaries")},
      {service.virtualGamepadDriverPath(), at("P/virtual_gamepad_driver/vigembus_installer.exe")},
      {service.virtualDisplayDriverFolder(), at("P/virtual_display_driver")},
      {service.getLinuxBundledFilePath("rules"), at("P") + "/lib/rules"},
      {service.riRididAssetsPath(), at("data/assets")},
      {service.orvelWebEngineDirectory(), at("data/orvel_web_engine")},
      {service.cefDirectory(), at("data/orvel_web_engine")},
      {service.documentsDirectory(), at("Documents")},
  };
  for (const auto& [place, expected] : places) EXPECT_EQ(place, expected);
  EXPECT_TRUE(VitureSdk::dllDirectoryAdded());
  // Both the program's and the glasses' notices are on the licence page.
  QStringList listed;
  for (const auto& entry : core::LicenseRegistry::shared().entries()) listed << entry.packages;
  EXPECT_TRUE(listed.contains("Qt"));
  EXPECT_TRUE(listed.contains("hidapi"));
  EXPECT_TRUE(listed.contains("MediaPipe Hands models"));
  struct stat st {};
  ASSERT_EQ(::stat((folder / "cache").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(FileServiceTest, bundled_assets_are_beside_the_renderer_when_that_folder_exists) {
  EXPECT_EQ(service.bundledRirididAssetsPath(), at("P") + "/lib/riridid_assets");
  std::filesystem::create_directories(folder / "P/binaries/riridid_assets");
  EXPECT_EQ(service.bundledRirididAssetsPath(), at("P/binaries/riridid_assets"));
}

TEST_F(FileServiceTest, open_folder_creates_a_missing_folder_and_reports_a_failed_open) {
  ASSERT_TRUE(service.openFolder(at("new/deep")));
  EXPECT_TRUE(std::filesystem::is_directory(folder / "new/deep"));
  EXPECT_EQ(opened, QStringList{at("new/deep")});
  EXPECT_TRUE(failed.isEmpty());
  opener_works = false;
  ASSERT_TRUE(service.openFolder(at("new")));
  EXPECT_EQ(failed, QStringList{at("new")});
  folder.write("plain", "a file");
  EXPECT_FALSE(service.openFolder(at("plain/below")));
}

TEST(VitureSdk, an_absolute_folder_replaces_the_program_folder) {
  EXPECT_EQ(VitureSdk::sdkPath("/opt/sdk", "/usr/bin"), "/opt/sdk/libglasses.so");
  EXPECT_EQ(VitureSdk::sdkPath("sdk", "/usr/bin"), "/usr/bin/sdk/libglasses.so");
}

}  // namespace
}  // namespace app::services
