#include "app/services/storage_service.h"

#include <gtest/gtest.h>

#include <functional>

#include "app/services/data_protection.h"
#include "app/services/native/testing/fake_native_core_api.h"
#include "app/services/tests/immersive_asset_conversions.h"
#include "app/services/tests/service_test_support.h"
#include "shared/test_support/temp_folder.h"

namespace app::services {
namespace {

using common_kox::data::ImmersiveAsset;
using native::NativeError;
using native::NativeErrorKind;
using native::testing::FakeNativeCoreApi;
using Json = StorageService::Json;

using testing::log_mentions;

class StorageServiceTest : public ::testing::Test {
 protected:
  StorageServiceTest() {
    testing::app_log();  // records are kept from here on
    convert_immersive_assets_like_native_core(api);
    set_data_protection(make_fake_protection());
  }
  ~StorageServiceTest() override { set_data_protection(nullptr); }

  StorageService& open() {
    service = std::make_unique<StorageService>(api);
    EXPECT_TRUE(service->init(std::make_shared<core::Preferences>(file())));
    return *service;
  }
  std::filesystem::path file() const { return folder / "ui_preferences.json"; }
  core::Preferences& stored() { return service->preferences(); }

  test_support::TempFolder folder;
  FakeNativeCoreApi api;
  std::unique_ptr<StorageService> service;
};

TEST_F(StorageServiceTest, a_fresh_store_gives_every_default) {
  StorageService& s = open();
  const std::vector<std::pair<const char*, bool>> flags = {
      {"isFirstTime", s.isFirstTime()},
      {"use6dof", s.use6dof()},
      {"webAppsEnabled", s.webAppsEnabled()},
      {"canShowTooltip", s.canShowTooltip("any")},
      {"canShowInfoDialog", s.canShowInfoDialog("any")},
      {"usePassthroughMode", !s.usePassthroughMode()},
      {"useHandTracking", !s.useHandTracking()},
      {"useLowPowerGpu", !s.useLowPowerGpu()},
      {"basicMode", !s.basicModeOnly()},
      {"shouldUseOpenXrDevice", !s.shouldUseOpenXrDevice()},
      {"shouldUseRemoteDevice", !s.shouldUseRemoteDevice()},
      {"isLogged", !s.isLogged("VITURE")},
      {"hasSeenHotkeyOnboarding", !s.hasSeenHotkeyOnboarding()},
      {"isSteamVRConfigChecked", !s.isSteamVRConfigChecked()},
      {"useNative3Dof", !s.getUseNative3Dof(0x1101)},
      {"vrVideoInvertYaw", !s.vrVideoInvertYaw()},
      {"vrVideoInvertPitch", !s.vrVideoInvertPitch()},
      {"vrVideoSwapAxes", !s.vrVideoSwapAxes()},
      {"vrVideoPrefer3dLobby", !s.vrVideoPrefer3dLobby()},
  };
  for (const auto& [name, as_expected] : flags) EXPECT_TRUE(as_expected) << name;
  const NetworkProtocolConfig endpoint{"127.0.0.1", 4242};
  EXPECT_EQ(s.steamVRConfig(), endpoint);
  EXPECT_EQ(s.openTrackConfig(), endpoint);
  EXPECT_EQ(s.webSocketHandlerConfig(), endpoint);
  EXPECT_EQ(s.mouseEventHandlerConfig(), (MouseEventHandlerConfig{2000.0, false}));
  EXPECT_EQ(s.vrVideoLobbyDistance(), 1.1);
  EXPECT_EQ(s.vrVideoLobbyFov(), 82.0);
  EXPECT_EQ(s.gpuBackendPreference(), GpuBackendPreference::auto_);
  EXPECT_EQ(s.dx12CompilerPreference(), Dx12CompilerPreference::fxc);
  EXPECT_EQ(s.supportedGpuBackends(), std::nullopt);
  EXPECT_EQ(s.rendererProcessId().has_value(), false);
  EXPECT_EQ(s.getSelectedDisplayId(0x1101), std::nullopt);
  EXPECT_EQ(s.appLocale(), std::nullopt);
  EXPECT_TRUE(s.immersiveAssets().empty());
  EXPECT_TRUE(s.vrVideoRecentList().isEmpty());
  EXPECT_TRUE(stored().keys().isEmpty());  // reading writes nothing
}

TEST_F(StorageServiceTest, a_broken_record_is_logged_removed_and_read_as_its_default) {
  struct Case {
    const char* key;
    const char* text;
    std::function<bool(StorageService&)> reads_default;
  };
  const NetworkProtocolConfig endpoint{"127.0.0.1", 4242};
  const std::vector<Case> cases = {
      {"steamVRConfig", "{not json", [&](auto& s) { return s.steamVRConfig() == endpoint; }},
      {"openTrackConfig", R"({"host":"h"})",
       [&](auto& s) { return s.openTrackConfig() == endpoint; }},
      {"webSocketHandlerConfig", R"({"host":"h","port":"80"})",
       [&](auto& s) { return s.webSocketHandlerConfig() == endpoint; }},
      {"steamVRConfig", R"({"host":"h","port":70000})",
       [&](auto& s) { return s.steamVRConfig() == endpoint; }},
      {"mouseEventHandlerConfig", R"({"invert":true})",
       [](auto& s) { return s.mouseEventHandlerConfig() == MouseEventHandlerConfig{}; }},
      {"mouseEventHandlerConfig", R"({"sensitivity":1.5,"invert":"yes"})",
       [](auto& s) { return s.mouseEventHandlerConfig() == MouseEventHandlerConfig{}; }},
      {"supportedGpuBackends", "vulkan", [](auto& s) { return !s.supportedGpuBackends(); }},
      {"supportedGpuBackends", R"({"vulkan":1,"dx12":false})",
       [](auto& s) { return !s.supportedGpuBackends(); }},
  };
  StorageService& s = open();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + c.text);
    ASSERT_TRUE(stored().set_text(c.key, c.text));
    const std::string logged = "Failed to read the stored " + std::string(c.key) + ": ";
    const int before = log_mentions(logged);
    EXPECT_TRUE(c.reads_default(s));
    EXPECT_FALSE(stored().contains(c.key));
    EXPECT_EQ(log_mentions(logged), before + 1);
  }
}

TEST_F(StorageServiceTest, records_read_back_what_was_stored) {
  StorageService& s = open();
  s.setOpenTrackConfig({"192.168.1.20", 4343});
  s.setMouseEventHandlerConfig({1500.5, true});
  s.setSupportedGpuBackends(SupportedGpuBackends{true, false});
  EXPECT_EQ(stored().get_text("openTrackConfig"), R"({"host":"192.168.1.20","port":4343})");
  EXPECT_EQ(stored().get_text("mouseEventHandlerConfig"),
            R"({"sensitivity":1500.5,"invert":true})");
  EXPECT_EQ(s.openTrackConfig(), (NetworkProtocolConfig{"192.168.1.20", 4343}));
  EXPECT_EQ(s.mouseEventHandlerConfig(), (MouseEventHandlerConfig{1500.5, true}));
  EXPECT_EQ(s.supportedGpuBackends(), (SupportedGpuBackends{true, false}));
  ASSERT_TRUE(stored().set_text("mouseEventHandlerConfig", R"({"sensitivity":2500})"));
  EXPECT_EQ(s.mouseEventHandlerConfig(), (MouseEventHandlerConfig{2500.0, false}));
}

TEST_F(StorageServiceTest, a_probe_cache_missing_a_member_reads_none_and_stays) {
  StorageService& s = open();
  ASSERT_TRUE(stored().set_text("supportedGpuBackends", R"({"vulkan":true})"));
  const int before = log_mentions("Failed to read the stored supportedGpuBackends");
  EXPECT_EQ(s.supportedGpuBackends(), std::nullopt);
  EXPECT_TRUE(stored().contains("supportedGpuBackends"));
  EXPECT_EQ(log_mentions("Failed to read the stored supportedGpuBackends"), before);
}

TEST_F(StorageServiceTest, preference_names_outside_their_values_read_as_the_first_value) {
  StorageService& s = open();
  for (const char* text : {"Vulkan", "", "opengl"}) {
    ASSERT_TRUE(stored().set_text("gpuBackendPreference", text));
    ASSERT_TRUE(stored().set_text("dx12CompilerPreference", text));
    EXPECT_EQ(s.gpuBackendPreference(), GpuBackendPreference::auto_) << text;
    EXPECT_EQ(s.dx12CompilerPreference(), Dx12CompilerPreference::fxc) << text;
  }
  s.setGpuBackendPreference(GpuBackendPreference::dx12);
  s.setDx12CompilerPreference(Dx12CompilerPreference::dxc);
  EXPECT_EQ(stored().get_text("gpuBackendPreference"), "dx12");
  EXPECT_EQ(s.dx12CompilerPreference(), Dx12CompilerPreference::dxc);
}

TEST_F(StorageServiceTest, recent_videos_are_newest_first_without_duplicates_and_at_most_twenty) {
  StorageService& s = open();
  for (const char* key : {"a", "b", "c", "d"}) s.addVrVideoRecent(key);
  s.addVrVideoRecent("b");  // third in the list
  EXPECT_EQ(s.vrVideoRecentList(), QStringList({"b", "d", "c", "a"}));
  for (int i = 0; i < 16; ++i) s.addVrVideoRecent(QString("v%1").arg(i));
  ASSERT_EQ(s.vrVideoRecentList().size(), 20);
  EXPECT_EQ(s.vrVideoRecentList().back(), "a");
  s.addVrVideoRecent("newest");
  EXPECT_EQ(s.vrVideoRecentList().size(), 20);
  EXPECT_EQ(s.vrVideoRecentList().front(), "newest");
  EXPECT_FALSE(s.vrVideoRecentList().contains("a"));
}

TEST_F(StorageServiceTest, saved_urls_move_to_the_front_and_keep_thirty) {
  StorageService& s = open();
  s.saveVrVideoUrl("http://a", "  First ", 1, 2);
  s.saveVrVideoUrl("http://b", "", 0, 0);
  s.saveVrVideoUrl("http://a", "Again", 3, 4);
  EXPECT_EQ(stored().get_text_list("vr_video_saved_urls"),
            QStringList({R"({"url":"http://a","title":"Again","stereo":3,"coverage":4})",
                         R"({"url":"http://b","stereo":0,"coverage":0})"}));
  for (int i = 0; i < 29; ++i) s.saveVrVideoUrl(QString("http://u%1").arg(i), "", 0, 0);
  const auto saved = s.vrVideoSavedUrls();
  ASSERT_EQ(saved.size(), 30u);
  EXPECT_EQ(saved.front()["url"], "http://u28");
  EXPECT_EQ(saved.back()["url"], "http://a");  // "http://b" was the oldest
  s.removeVrVideoSavedUrl("http://a");
  EXPECT_EQ(s.vrVideoSavedUrls().size(), 29u);
}

TEST_F(StorageServiceTest, remote_servers_are_replaced_by_id_and_broken_items_skipped) {
  StorageService& s = open();
  s.saveVrVideoRemoteServer(Json{{"id", 1}, {"name", "one"}});
  s.saveVrVideoRemoteServer(Json{{"id", "2"}, {"name", "two"}});
  s.saveVrVideoRemoteServer(Json{{"id", 1}, {"name", "one again"}});
  s.saveVrVideoRemoteServer(Json{{"name", "no id"}});
  s.saveVrVideoRemoteServer(Json{{"name", "no id"}});
  auto items = *stored().get_text_list("vr_video_remote_servers");
  items.insert(1, "{broken");
  items.insert(2, "[1]");
  ASSERT_TRUE(stored().set_text_list("vr_video_remote_servers", items));
  const auto servers = s.vrVideoRemoteServers();
  ASSERT_EQ(servers.size(), 4u);
  EXPECT_EQ(servers[0]["name"], "two");
  EXPECT_EQ(servers[1]["name"], "one again");
  EXPECT_EQ(servers[2]["name"], "no id");
  s.removeVrVideoRemoteServer(Json(1));
  EXPECT_EQ(s.vrVideoRemoteServers().size(), 3u);
  s.removeVrVideoRemoteServer(Json("1"));  // ids compare with their kind
  EXPECT_EQ(s.vrVideoRemoteServers().size(), 3u);
}

TEST_F(StorageServiceTest, the_last_resolution_is_kept_by_its_composite_key) {
  StorageService& s = open();
  const auto& options = native::VirtualDisplayResolution::options();
  ASSERT_FALSE(options.empty());
  s.setLastSelectedResolution(options.back());
  EXPECT_EQ(stored().get_text("lastSelectedResolution"), options.back().compositeKey());
  EXPECT_EQ(s.lastSelectedResolution()->compositeKey(), options.back().compositeKey());
  ASSERT_TRUE(stored().set_text("lastSelectedResolution", "1x1-Tiny-1:1"));
  EXPECT_FALSE(s.lastSelectedResolution());
  s.setLastSelectedResolution(std::nullopt);
  EXPECT_FALSE(stored().contains("lastSelectedResolution"));
}

TEST_F(StorageServiceTest, folders_are_appended_once) {
  StorageService& s = open();
  s.addVrVideoFolder("/videos");
  s.addVrVideoFolder("/more");
  s.addVrVideoFolder("/videos");
  EXPECT_EQ(s.vrVideoFolders(), QStringList({"/videos", "/more"}));
}

TEST_F(StorageServiceTest, video_state_merges_and_the_hundred_and_first_drops_the_oldest) {
  StorageService& s = open();
  s.saveVrVideoState("movie", 1, 60000, 2, 1500, "  Title ", "", "rtsp://x");
  s.saveVrVideoState("movie", 3, std::nullopt, 4);
  const auto state = *s.getVrVideoState("movie");
  EXPECT_EQ(state["positionMs"], 1500);  // kept from the first save
  EXPECT_EQ(state["durationMs"], 60000);
  EXPECT_EQ(state["coverage"], 3);
  EXPECT_EQ(state["stereo"], 4);
  EXPECT_EQ(state["title"], "Title");
  EXPECT_EQ(state["streamUrl"], "rtsp://x");
  EXPECT_FALSE(state.contains("thumbnailUrl"));

  // 100 stored states with known times; the oldest is "v7".
  Json states = Json::object();
  for (int i = 0; i < 100; ++i) {
    states["v" + std::to_string(i)] = {{"updatedAt", i == 7 ? 1 : 1000 + i}};
  }
  states["v3"] = "not an object";  // counts as time 0: the first to go
  ASSERT_TRUE(stored().set_text("vr_video_per_video_state", QString::fromStdString(states.dump())));
  s.saveVrVideoState("new", 0, 10, 0);
  EXPECT_TRUE(s.getVrVideoState("new"));
  EXPECT_FALSE(s.getVrVideoState("v3"));
  EXPECT_TRUE(s.getVrVideoState("v7"));
  s.saveVrVideoState("newer", 0, 10, 0);
  EXPECT_FALSE(s.getVrVideoState("v7"));
  EXPECT_TRUE(s.getVrVideoState("new"));
  ASSERT_TRUE(stored().set_text("vr_video_per_video_state", "{broken"));
  EXPECT_FALSE(s.getVrVideoState("new"));
  s.saveVrVideoState("again", 0, 10, 0);
  EXPECT_TRUE(s.getVrVideoState("again"));
}

TEST_F(StorageServiceTest, the_locale_follows_its_key_and_none_removes_it) {
  StorageService& s = open();
  int changed = 0;
  QObject::connect(&s, &StorageService::appLocaleChanged, [&] { ++changed; });
  s.setAppLocale(QString("de"));
  EXPECT_EQ(s.appLocale(), "de");
  EXPECT_EQ(s.appLocaleCode(), "de");
  s.setAppLocale(std::nullopt);
  EXPECT_FALSE(stored().contains("appLocale"));
  EXPECT_EQ(s.appLocale(), std::nullopt);
  EXPECT_EQ(s.appLocaleCode(), "");
  EXPECT_EQ(changed, 2);
  ASSERT_TRUE(stored().set_text("appLocale", ""));
  EXPECT_EQ(s.appLocale(), std::nullopt);
}

TEST_F(StorageServiceTest, init_reads_both_signals_and_runs_once) {
  {
    core::Preferences earlier(file());
    ASSERT_TRUE(earlier.set_bool("isWebAppsEnabled", false));
    ASSERT_TRUE(earlier.set_text("appLocale", "ja"));
  }
  StorageService& s = open();
  EXPECT_FALSE(s.webAppsEnabled());
  EXPECT_EQ(s.appLocaleCode(), "ja");
  int changed = 0;
  QObject::connect(&s, &StorageService::webAppsEnabledChanged, [&] { ++changed; });
  s.setWebAppsEnabled(true);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(stored().get_bool("isWebAppsEnabled"), true);
  EXPECT_FALSE(s.init(std::make_shared<core::Preferences>(file())));
}

TEST_F(StorageServiceTest, a_second_store_reads_what_the_service_wrote) {
  StorageService& s = open();
  s.setSelectedDisplayId(0x1101, 42);
  s.setUseNative3Dof(0x1101, true);
  s.setLogged("VITURE");
  s.setShowInfoDialog("welcome");
  s.setCanShowTooltip("calibrate", false);
  s.setRendererProcessId(StoredRendererProcess{4321, 99});
  core::Preferences other(file());
  EXPECT_EQ(other.get_int("glasses_4353"), 42);
  EXPECT_EQ(other.get_bool("useNative3Dof_4353"), true);
  EXPECT_EQ(other.get_bool("logged_VITURE"), true);
  EXPECT_EQ(other.get_bool("info_dialog.welcome"), false);
  EXPECT_EQ(other.get_bool("tooltip.calibrate"), false);
  EXPECT_EQ(other.get_int("rendererProcessId"), 4321);
  s.setSelectedDisplayId(0x1101, std::nullopt);
  s.setRendererProcessId(std::nullopt);
  EXPECT_FALSE(stored().contains("glasses_4353"));
  EXPECT_FALSE(s.rendererProcessId());
}

TEST_F(StorageServiceTest, a_hot_key_is_stored_in_its_json_form_and_none_removes_it) {
  StorageService& s = open();
  s.setHotKey("manageApps", StoredHotkey{"ctrl+M", std::nullopt, 0x10, QStringList{"control"}});
  s.setHotKey("recenter", StoredHotkey{"R", 82, std::nullopt, std::nullopt, "inapp"});
  EXPECT_EQ(
      stored().get_text("hotkey_manageApps"),
      R"({"identifier":"ctrl+M","key":{"usageCode":16},"modifiers":["control"],"scope":"system"})");
  EXPECT_EQ(stored().get_text("hotkey_recenter"),
            R"({"identifier":"R","key":{"keyId":82},"modifiers":null,"scope":"inapp"})");
  s.setHotKey("manageApps", std::nullopt);
  EXPECT_FALSE(stored().contains("hotkey_manageApps"));
}

TEST_F(StorageServiceTest, one_unreadable_immersive_asset_empties_the_list_and_removes_the_key) {
  StorageService& s = open();
  s.setImmersiveAssets({{"Beach", "/env/beach.exr"}, {"Room", "/env/room.glb"}});
  EXPECT_EQ(stored().get_text_list("immersiveAssets"),
            QStringList({R"({"name":"Beach","path":"/env/beach.exr"})",
                         R"({"name":"Room","path":"/env/room.glb"})"}));
  EXPECT_EQ(s.immersiveAssets(),
            (std::vector<ImmersiveAsset>{{"Beach", "/env/beach.exr"}, {"Room", "/env/room.glb"}}));
  ASSERT_TRUE(stored().set_text_list("immersiveAssets",
                                     {R"({"name":"Beach","path":"/env/beach.exr"})", "{oops"}));
  const int before = log_mentions("Failed to read the stored immersiveAssets");
  EXPECT_TRUE(s.immersiveAssets().empty());
  EXPECT_FALSE(stored().contains("immersiveAssets"));
  EXPECT_EQ(log_mentions("Failed to read the stored immersiveAssets"), before + 1);
}

TEST_F(StorageServiceTest, the_imu_filter_goes_through_the_native_conversions) {
  StorageService& s = open();
  const auto madgwick = *ar_driver_utils::ImuFilterType::from_json(R"({"Madgwick":{"beta":0.1}})");
  api.answer_value<std::string>("imu_filter_type_to_json_string", R"({"Madgwick":{"beta":0.1}})");
  api.answer_value<ar_driver_utils::ImuFilterType>("imu_filter_type_from_json_string", madgwick);
  EXPECT_TRUE(QCoro::waitFor(s.setImuFilterType(madgwick)));
  EXPECT_EQ(stored().get_text("imuFilterType"), R"({"Madgwick":{"beta":0.1}})");
  EXPECT_EQ(QCoro::waitFor(s.getImuFilterType()), madgwick);

  ASSERT_TRUE(stored().set_text("imuFilterType", ""));
  EXPECT_EQ(QCoro::waitFor(s.getImuFilterType()), std::nullopt);
  EXPECT_TRUE(stored().contains("imuFilterType"));

  ASSERT_TRUE(stored().set_text("imuFilterType", "garbage"));
  api.fail<ar_driver_utils::ImuFilterType>("imu_filter_type_from_json_string",
                                           {NativeErrorKind::Panic, "invalid filter"});
  const std::string logged =
      "Failed to read the stored imuFilterType: NativePanicError(invalid filter)";
  const int before = log_mentions(logged);
  EXPECT_EQ(QCoro::waitFor(s.getImuFilterType()), std::nullopt);
  EXPECT_FALSE(stored().contains("imuFilterType"));
  EXPECT_EQ(log_mentions(logged), before + 1);
  QCoro::waitFor(s.setImuFilterType(std::nullopt));
  EXPECT_FALSE(stored().contains("imuFilterType"));

  // A filter that cannot be encoded is not stored, and the caller learns why.
  api.fail<std::string>("imu_filter_type_to_json_string", {NativeErrorKind::Panic, "not finite"});
  const auto failed = QCoro::waitFor(s.setImuFilterType(madgwick));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text, "NativePanicError(not finite)");
  EXPECT_FALSE(stored().contains("imuFilterType"));
}

TEST_F(StorageServiceTest, vr_video_addresses_are_sealed_at_rest_and_plain_ones_still_read) {
  StorageService& s = open();
  const QString address = "https://m.lan/v?X-Plex-Token=secret";
  s.saveVrVideoState(address, 0, 10, 0, {}, {}, address, address);
  s.addVrVideoRecent(address);
  s.vrVideoLastPath(address);
  for (const char* key : {"vr_video_per_video_state", "vr_video_last_path"}) {
    EXPECT_FALSE(stored().get_text(key).value_or("secret").contains("secret")) << key;
  }
  EXPECT_FALSE(stored().get_text_list("vr_video_recent_list")->join(' ').contains("secret"));
  EXPECT_EQ(s.vrVideoRecentList(), QStringList{address});
  ASSERT_TRUE(s.getVrVideoState(address));
  EXPECT_EQ((*s.getVrVideoState(address))["streamUrl"], address.toStdString());

  ASSERT_TRUE(stored().set_text_list("vr_video_recent_list", {"plain-key"}));
  ASSERT_TRUE(stored().set_text("vr_video_per_video_state", R"({"plain-key":{"stereo":2}})"));
  EXPECT_EQ(s.vrVideoRecentList(), QStringList{"plain-key"});
  EXPECT_EQ((*s.getVrVideoState("plain-key"))["stereo"], 2);
}

}  // namespace
}  // namespace app::services
