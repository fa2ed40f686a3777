#include "app/features/game_mode/gaming_mode_controller.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <QCoro/QCoroTask>

#include "app/core/l10n/s.h"
#include "app/services/native/testing/fake_native_core_api.h"
#include "shared/test_support/eventually.h"
#include "shared/test_support/temp_folder.h"

namespace app::features::game_mode {
namespace {

QString q(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

class GamingMode : public ::testing::Test {
 protected:
  GamingMode() {
    if (!core::l10n::S::instance().has_current())
      core::l10n::S::instance().preheat(QStringLiteral("en"));
    storage_.init(std::make_shared<core::Preferences>(folder_ / "prefs.json"));
    json_.init();
  }
  std::unique_ptr<GamingModeController> open_screen(QVariantMap query = {}) {
    GamingModeLinks links;
    links.storage = &storage_;
    links.json = &json_;
    links.detect = [this] { return driver_; };
    links.releases = [this](bool) -> QCoro::Task<GameModeResult<Vrto3dReleases>> {
      ++queries_;
      GameModeResult<Vrto3dReleases> answer = releases_;
      co_return answer;
    };
    links.download = [this](Vrto3dReleaseData release,
                            auto) -> QCoro::Task<GameModeResult<DownloadedArchive>> {
      downloads_.push_back(release.releaseName);
      co_return fail(GameModeError::Kind::Verification, "does not match");
    };
    links.displayIndex = [this](auto) -> QCoro::Task<std::optional<int>> {
      co_return display_index_;
    };
    links.push = [this](QString page, QVariantMap properties) -> QCoro::Task<QVariant> {
      pushed_.emplace_back(page, properties);
      if (page == kMonitorSelectionPage) display_index_ = chosen_display_;
      co_return QVariant();
    };
    links.presentError = [this](const QString& t) { errors_.push_back(t); };
    links.presentSuccess = [this](const QString& t) { successes_.push_back(t); };
    links.presentInformationalDialog = [this](core::dialogs::InformationalDialog d) {
      dialogs_.push_back(d.dialogName);
    };
    links.openFolder = [this](const QString& path) { folders_.push_back(path); };
    links.run = [this](const QStringList& argv) { runs_.push_back(argv); };
    links.afterFrame = [this](std::function<void()> step) { frame_.push_back(std::move(step)); };
    auto screen = std::make_unique<GamingModeController>(links);
    screen->setQueryParameters(query);
    screen->open();
    QCoreApplication::processEvents();
    return screen;
  }
  void next_frame() {
    for (auto& step : std::exchange(frame_, {})) step();
    QCoreApplication::processEvents();
  }
  void steam_with_driver(const char* version) {
    folder_.write("steam/drivers/vrto3d/driver.vrdrivermanifest", "{}");
    driver_.steamvrDriverPath = q(folder_ / "steam/drivers");
    driver_.vrto3dPath = q(folder_ / "steam/drivers/vrto3d");
    driver_.vrto3dVersion = version ? SemanticVersion::parse(version) : std::nullopt;
  }
  static Vrto3dReleases releases_of(std::vector<std::pair<QString, bool>> list) {
    std::vector<OrderedJson> payload;
    for (const auto& [name, pre] : list) {
      payload.push_back({{"name", name.toStdString()}, {"prerelease", pre}});
    }
    return Vrto3dReleases::fromPayload(payload);
  }
  std::vector<QString> pages() const {
    std::vector<QString> out;
    for (const auto& [page, props] : pushed_) out.push_back(page);
    return out;
  }

  test_support::TempFolder folder_;
  services::native::testing::FakeNativeCoreApi api_;
  services::StorageService storage_{api_};
  Vrto3dJsonManager json_{
      [this] { return SteamVrDriverResult::withConfigPath(q(folder_ / "cfg")); }};
  SteamVrDriverResult driver_ = SteamVrDriverResult::withConfigPath(q(folder_ / "cfg"));
  GameModeResult<Vrto3dReleases> releases_ = Vrto3dReleases{};
  std::optional<int> display_index_;
  std::optional<int> chosen_display_;
  int queries_ = 0;
  std::vector<QString> downloads_;
  std::vector<std::pair<QString, QVariantMap>> pushed_;
  std::vector<QString> errors_, successes_, dialogs_, folders_;
  std::vector<QStringList> runs_;
  std::vector<std::function<void()>> frame_;
};

TEST_F(GamingMode, default_endpoints_show_in_the_cards) {
  auto screen = open_screen();
  EXPECT_EQ(screen->steamVrSubtitle(), "127.0.0.1:4242");
  EXPECT_EQ(screen->openTrackSubtitle(), "127.0.0.1:4242");
  EXPECT_EQ(screen->webXrSubtitle(), "ws://127.0.0.1:4242");
  EXPECT_EQ(screen->sensitivityText(), "Sensitivity: 2000.0");
  EXPECT_TRUE(screen->saveOpenTrack("10.0.0.2", " 4343 "));
  EXPECT_EQ(storage_.openTrackConfig(), (services::NetworkProtocolConfig{"10.0.0.2", 4343}));
  EXPECT_EQ(screen->openTrackSubtitle(), "10.0.0.2:4343");
  EXPECT_FALSE(screen->saveOpenTrack("10.0.0.2", "65536")) << "a form that does not pass";
  EXPECT_FALSE(screen->saveMouse("0", false));
  EXPECT_EQ(storage_.openTrackConfig(), (services::NetworkProtocolConfig{"10.0.0.2", 4343}));
  EXPECT_EQ(screen->sensitivityText(), "Sensitivity: 2000.0");
}

TEST_F(GamingMode, the_first_steamvr_start_opens_the_editor_and_the_second_starts) {
  auto screen = open_screen();
  QCoro::waitFor(screen->_startSteamVR());
  EXPECT_EQ(pages(), (std::vector<QString>{kConfigEditorPage}));
  EXPECT_TRUE(storage_.isSteamVRConfigChecked());

  // No display chosen for the glasses and none chosen in the selection: index 0.
  QCoro::waitFor(screen->_startSteamVR());
  EXPECT_EQ(pages(),
            (std::vector<QString>{kConfigEditorPage, kMonitorSelectionPage, kConnectionPage}));
  const auto written = *json_.loadCompleteConfigFromJson();
  EXPECT_EQ(written.integer("display_index"), 0);
  EXPECT_EQ(written.integer("open_track_port"), 4242);
  const auto handler = pushed_.back().second.value("handler").toMap();
  EXPECT_EQ(handler.value("serverType"), "udp");
  EXPECT_EQ(handler.value("feature"), "steamVR");

  display_index_ = 2;
  screen->saveSteamVR("127.0.0.1", "4300");
  QCoro::waitFor(screen->_startSteamVR());
  EXPECT_EQ(json_.loadCompleteConfigFromJson()->integer("display_index"), 2);
  EXPECT_EQ(json_.loadCompleteConfigFromJson()->integer("open_track_port"), 4300);
}

TEST_F(GamingMode, a_broken_driver_configuration_stops_the_steamvr_start) {
  storage_.setIsSteamVRConfigChecked(true);
  display_index_ = 1;
  folder_.write("cfg/default_config.json", R"({"display_index": "one"})");
  auto screen = open_screen();
  QCoro::waitFor(screen->_startSteamVR());
  EXPECT_TRUE(pushed_.empty());
}

TEST_F(GamingMode, the_link_starts_webxr_after_the_first_frame_and_other_words_nothing) {
  auto screen = open_screen({{"auto_start_service", "webxr"}});
  EXPECT_TRUE(pushed_.empty());
  next_frame();
  ASSERT_EQ(pages(), (std::vector<QString>{kConnectionPage}));
  EXPECT_EQ(pushed_[0].second.value("handler").toMap().value("serverType"), "web-socket");
  auto other = open_screen({{"auto_start_service", "vr"}});
  next_frame();
  EXPECT_EQ(pushed_.size(), 1u);
}

TEST_F(GamingMode, the_driver_area_opens_by_itself_only_without_a_driver) {
  auto without = open_screen();
  EXPECT_TRUE(without->expanded());
  EXPECT_FALSE(without->hasSteam());
  steam_with_driver(nullptr);
  auto with = open_screen();
  EXPECT_FALSE(with->expanded());
  EXPECT_TRUE(with->driverFolderExists());
  EXPECT_EQ(with->driverVersion(), "Driver not installed");
  with->toggleDriverArea();
  EXPECT_TRUE(with->expanded());
  with->_uninstallSteamVRDriver();
  EXPECT_FALSE(folder_.exists("steam/drivers/vrto3d"));
  driver_.vrto3dPath.reset();
  with->_loadSteamVrDriverInfo();
  EXPECT_TRUE(with->expanded()) << "as the user left it";
  with->toggleDriverArea();
  with->_loadSteamVrDriverInfo();
  EXPECT_FALSE(with->expanded());
}

TEST_F(GamingMode, an_older_driver_is_offered_the_update_and_a_current_one_is_told_so) {
  steam_with_driver("1.1.0");
  releases_ = releases_of({{"v2.0.0-rc1", true}, {"v1.2.0", false}});
  auto screen = open_screen();
  EXPECT_EQ(dialogs_, (std::vector<QString>{"steamvr_driver_update_1.2.0"}));
  steam_with_driver("2.0.0-rc1");
  screen->_loadSteamVrDriverInfo();
  QCoro::waitFor(screen->_checkForSteamVRDriverUpdate(true));
  EXPECT_EQ(successes_,
            (std::vector<QString>{"You are using the latest version of the SteamVR driver."}));
  releases_ = releases_of({{"Release 3", false}});
  QCoro::waitFor(screen->_checkForSteamVRDriverUpdate(true));
  EXPECT_EQ(dialogs_.size(), 1u);
  EXPECT_TRUE(errors_.empty());
}

TEST_F(GamingMode, a_failed_download_keeps_the_installed_driver) {
  steam_with_driver("1.1.0");
  releases_ = releases_of({{"v1.3.0-b", true}, {"v1.2.0", false}});
  auto screen = open_screen();
  QCoro::waitFor(screen->_installSteamVRDriver());
  const auto choices = screen->downloadChoices();
  ASSERT_EQ(choices.size(), 2);
  EXPECT_EQ(choices[0].toMap().value("title"), "Stable Release: v1.2.0");
  EXPECT_EQ(choices[1].toMap().value("title"), "Pre-Release: v1.3.0-b");
  screen->chooseDownload(0);
  ASSERT_TRUE(test_support::eventually([&] {
    QCoreApplication::processEvents();
    return !screen->downloadError().isEmpty();
  }));
  EXPECT_EQ(downloads_, (std::vector<QString>{"v1.2.0"}));
  EXPECT_TRUE(folder_.exists("steam/drivers/vrto3d/driver.vrdrivermanifest"));
  screen->cancelDownload();
  EXPECT_TRUE(screen->downloadChoices().isEmpty());
}

TEST_F(GamingMode, folder_auto_launch_and_steamvr_launch_actions) {
  steam_with_driver("5.0.0");
  auto screen = open_screen();
  screen->openDriversFolder();
  EXPECT_EQ(folders_, (std::vector<QString>{q(folder_ / "steam/drivers")}));
  EXPECT_FALSE(screen->autoLaunch());
  screen->toggleAutoLaunch();
  EXPECT_TRUE(screen->autoLaunch());
  EXPECT_EQ(json_.isAutoLaunchEnabled(), true);
  screen->launchSteamVrApp();
  EXPECT_EQ(runs_, (std::vector<QStringList>{{"xdg-open", "steam://rungameid/250820"}}));
  EXPECT_EQ(screen->endpointErrors("", "0").value("host"), "Host is required");
  EXPECT_EQ(screen->sensitivityError("20000"), "Sensitivity must be 10000 or less");
}

}  // namespace
}  // namespace app::features::game_mode
