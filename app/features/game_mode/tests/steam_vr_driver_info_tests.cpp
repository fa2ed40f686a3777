#include "app/features/game_mode/steam_vr_driver_info.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>

#include "shared/test_support/temp_folder.h"

namespace app::features::game_mode {
namespace {

QString q(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

TEST(SemanticVersion, parses_one_to_three_numbers_with_pre_release_and_build) {
  const std::pair<const char*, const char*> good[] = {
      {"3.1", "3.1.0"},
      {"4", "4.0.0"},
      {"1.2.3", "1.2.3"},
      {"1.2.3-rc.1", "1.2.3-rc.1"},
      {"1.0.0+abc.5", "1.0.0+abc.5"},
      {"2.0-beta+x", "2.0.0-beta+x"},
  };
  for (const auto& [text, form] : good) {
    const auto version = SemanticVersion::parse(QString::fromLatin1(text));
    ASSERT_TRUE(version) << text;
    EXPECT_EQ(version->toString(), QString::fromLatin1(form));
  }
  for (const char* bad : {"", " 1.2.3", "1.2.3.4", "release 1.2", "01.2", "1..2", "1.2-"}) {
    EXPECT_FALSE(SemanticVersion::parse(QString::fromLatin1(bad))) << bad;
  }
}

TEST(SemanticVersion, orders_by_precedence_with_pre_releases_first) {
  const char* ascending[] = {"1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta",
                             "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",
                             "1.0.0",        "1.1.0",         "1.10.0",
                             "2.0.0"};
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    EXPECT_LT(*SemanticVersion::parse(ascending[i]), *SemanticVersion::parse(ascending[i + 1]))
        << ascending[i];
  }
  EXPECT_EQ(*SemanticVersion::parse("1.0.0+a"), *SemanticVersion::parse("1.0"));
}

class SteamDetection : public ::testing::Test {
 protected:
  SteamSearchRoots roots() const { return {q(folder_ / "home"), q(folder_ / "docs")}; }
  std::filesystem::path steam() const { return folder_ / "home/.local/share/Steam"; }
  void install_steam() const { folder_.write("home/.local/share/Steam/steamapps/.keep", ""); }
  void install_driver(const std::string& version_file) const {
    folder_.write(
        "home/.local/share/Steam/steamapps/common/SteamVR/drivers/vrto3d/resources/settings/"
        "default.vrsettings",
        version_file);
  }
  QString canonical(const std::filesystem::path& path) const {
    return q(std::filesystem::weakly_canonical(path));
  }

  test_support::TempFolder folder_;
};

TEST_F(SteamDetection, without_steam_only_the_documents_configuration_folder_is_known) {
  folder_.write("home/.local/share/Steam/readme.txt", "no steamapps here");
  const auto info = WindowsRegistry::getSteamVrDriverInfo(roots());
  EXPECT_EQ(info, SteamVrDriverResult::withConfigPath(q(folder_ / "docs/My Games/vrto3d")));
}

TEST_F(SteamDetection, steam_without_the_driver_names_the_drivers_folder_only) {
  install_steam();
  const auto info = WindowsRegistry::getSteamVrDriverInfo(roots());
  EXPECT_EQ(info.steamvrDriverPath, canonical(steam() / "steamapps/common/SteamVR/drivers"));
  EXPECT_FALSE(info.vrto3dPath);
  EXPECT_FALSE(info.vrto3dVersion);
  EXPECT_EQ(info.vrto3dConfigPath, q(folder_ / "docs/My Games/vrto3d"));
}

TEST_F(SteamDetection, the_driver_version_decides_the_configuration_folder) {
  struct Case {
    std::string file;
    std::optional<QString> version;
    bool under_steam;
  };
  const Case cases[] = {
      {R"({"driver_vrto3d": {"version_number": "v3.9.1"}})", "3.9.1", false},
      {R"({"driver_vrto3d": {"version_number": "4.0.0"}})", "4.0.0", true},
      {R"({"driver_vrto3d": {"version_number": " V5.v1 "}})", "5.1.0", true},
      {R"({"driver_vrto3d": {"version_number": ""}})", std::nullopt, false},
      {R"({"driver_vrto3d": {"version_number": "latest"}})", std::nullopt, false},
      {R"({"driver_vrto3d": []})", std::nullopt, false},
      {"{not json", std::nullopt, false},
      {std::string(300, '[') + std::string(300, ']'), std::nullopt, false},
      {"fifo", std::nullopt, false},       // read, it would wait for a writer for ever
      {"/dev/zero", std::nullopt, false},  // read, it would never end
  };
  install_steam();
  const auto version_file =
      steam() / "steamapps/common/SteamVR/drivers/vrto3d/resources/settings/default.vrsettings";
  for (const auto& c : cases) {
    std::filesystem::remove(version_file);  // writing the next case into a FIFO would wait
    if (c.file == "fifo" || c.file == "/dev/zero") {
      install_driver("");
      std::filesystem::remove(version_file);
      if (c.file == "fifo") {
        ASSERT_EQ(::mkfifo(version_file.c_str(), 0600), 0);
      } else {
        std::filesystem::create_symlink(c.file, version_file);
      }
    } else {
      install_driver(c.file);
    }
    const auto info = WindowsRegistry::getSteamVrDriverInfo(roots());
    EXPECT_EQ(info.vrto3dPath, canonical(steam() / "steamapps/common/SteamVR/drivers/vrto3d"));
    EXPECT_EQ(info.vrto3dVersion ? std::optional(info.vrto3dVersion->toString()) : std::nullopt,
              c.version)
        << c.file;
    EXPECT_EQ(info.vrto3dConfigPath, c.under_steam ? canonical(steam() / "config/vrto3d")
                                                   : q(folder_ / "docs/My Games/vrto3d"))
        << c.file;
  }
}

TEST_F(SteamDetection, the_first_installation_that_holds_steamapps_wins) {
  folder_.write("home/.steam/root/steamapps/.keep", "");
  folder_.write("home/.var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/.keep", "");
  EXPECT_EQ(WindowsRegistry::_getSteamInstallPath(roots()),
            canonical(folder_ / "home/.steam/root"));
  EXPECT_EQ(WindowsRegistry::getSteamVrDriverInfo(roots()).toString(),
            QStringLiteral("SteamVrDriverResult(steamvrDriverPath: %1, vrto3dPath: null, "
                           "vrto3dVersion: null, vrto3dConfigPath: %2)")
                .arg(canonical(folder_ / "home/.steam/root/steamapps/common/SteamVR/drivers"),
                     q(folder_ / "docs/My Games/vrto3d")));
}

}  // namespace
}  // namespace app::features::game_mode
