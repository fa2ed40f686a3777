#include "app/features/game_mode/vrto3d_json_manager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "shared/test_support/temp_folder.h"

namespace app::features::game_mode {
namespace {

constexpr auto kDefaultFile = R"({
    "render_width": 1920,
    "render_height": 1080,
    "hmd_height": 1.0,
    "hmd_x": 0.0,
    "hmd_y": 0.0,
    "hmd_yaw": 0.0,
    "aspect_ratio": 1.77778,
    "fov": 90.0,
    "depth": 0.4,
    "convergence": 4.0,
    "async_enable": false,
    "disable_hotkeys": false,
    "tab_enable": false,
    "framepack_offset": 0,
    "reverse_enable": false,
    "vd_fsbs_hack": false,
    "dash_enable": false,
    "auto_focus": true,
    "display_latency": 0.011,
    "display_frequency": 60.0,
    "display_index": 0,
    "pitch_enable": false,
    "yaw_enable": false,
    "use_open_track": true,
    "open_track_port": 4242,
    "launch_script": "",
    "pose_reset_key": "VK_NUMPAD7",
    "ctrl_toggle_key": "XINPUT_GAMEPAD_RIGHT_THUMB",
    "ctrl_toggle_type": "toggle",
    "pitch_radius": 0.0,
    "ctrl_deadzone": 0.05,
    "ctrl_sensitivity": 1.0,
    "user_settings": [
        {
            "user_load_key": "VK_NUMPAD1",
            "user_store_key": "VK_NUMPAD4",
            "user_key_type": "switch",
            "user_depth": 0.4,
            "user_convergence": 4.0
        },
        {
            "user_load_key": "XINPUT_GAMEPAD_GUIDE",
            "user_store_key": "VK_NUMPAD5",
            "user_key_type": "toggle",
            "user_depth": 0.1,
            "user_convergence": 4.0
        },
        {
            "user_load_key": "VK_NUMPAD3",
            "user_store_key": "VK_NUMPAD6",
            "user_key_type": "hold",
            "user_depth": 0.25,
            "user_convergence": 4.0
        }
    ]
})";

class ConfigFile : public ::testing::Test {
 protected:
  ConfigFile() {
    manager_.init();
    manager_.prepareFolder();
  }
  std::string file() const { return folder_.read("config/default_config.json"); }
  void write(const std::string& text) const { folder_.write("config/default_config.json", text); }
  OrderedJson json() const { return OrderedJson::parse(file()); }

  test_support::TempFolder folder_;
  Vrto3dJsonManager manager_{[this] {
    return SteamVrDriverResult::withConfigPath(
        QString::fromStdString((folder_ / "config").string()));
  }};
};

TEST_F(ConfigFile, reset_writes_the_defaults_byte_for_byte) {
  ASSERT_TRUE(manager_.resetToDefaults());
  EXPECT_EQ(file(), kDefaultFile);
}

TEST_F(ConfigFile, a_missing_file_loads_the_defaults_without_user_settings) {
  const auto config = manager_.loadCompleteConfigFromJson();
  ASSERT_TRUE(config);
  EXPECT_TRUE(config->user_settings.empty());
  EXPECT_EQ(config->integer("render_width"), 1920);
  EXPECT_EQ(config->text("ctrl_toggle_key"), "XINPUT_GAMEPAD_RIGHT_THUMB");
  ASSERT_TRUE(manager_.saveParamsToJson(*config));
  const auto saved = json();
  EXPECT_EQ(saved.size(), 33u);
  EXPECT_EQ(saved["user_settings"], OrderedJson::array());
}

TEST_F(ConfigFile, values_of_the_wrong_kind_fail_the_load) {
  const std::pair<const char*, bool> cases[] = {
      {R"({"fov": 90})", false},
      {R"({"fov": 90.0})", true},
      {R"({"render_width": 1920.0})", false},
      {R"({"depth": null})", false},
      {R"({"user_settings": {}})", false},
      {R"({"user_settings": [1]})", false},
      {R"({"launch_script": 3})", false},
      {R"({"auto_focus": "yes"})", false},
  };
  for (const auto& [text, loads] : cases) {
    write(text);
    EXPECT_EQ(manager_.loadCompleteConfigFromJson().has_value(), loads) << text;
  }
}

TEST_F(ConfigFile, a_save_keeps_the_file_values_it_does_not_set_and_drops_unknown_keys) {
  write(R"({"mystery": 1, "hmd_x": 0.5, "fov": 70.0, "user_settings": [
      {"user_depth": 1, "user_convergence": 2.5, "user_key_type": "hold",
       "user_load_key": "VK_F1", "user_store_key": "VK_F2"}]})");
  auto config = manager_.loadCompleteConfigFromJson();
  ASSERT_TRUE(config);
  config->clear("hmd_x");
  config->set("fov", 80.0);
  ASSERT_TRUE(manager_.saveParamsToJson(*config));
  const auto saved = json();
  EXPECT_FALSE(saved.contains("mystery"));
  EXPECT_EQ(saved["hmd_x"], 0.5);
  EXPECT_EQ(saved["fov"], 80.0);
  EXPECT_EQ(saved.begin().key(), "render_width");
  EXPECT_EQ(saved["user_settings"][0].dump(),
            R"({"user_convergence":2.5,"user_depth":1.0,"user_key_type":"hold",)"
            R"("user_load_key":"VK_F1","user_store_key":"VK_F2"})");
}

TEST_F(ConfigFile, a_user_setting_without_a_key_is_not_written_as_null) {
  ASSERT_TRUE(manager_.resetToDefaults());
  auto config = manager_.loadCompleteConfigFromJson();
  ASSERT_TRUE(config);
  config->user_settings.push_back(
      {std::nullopt, QStringLiteral("VK_F2"), QStringLiteral("hold"), 0.1, 4.0});
  const auto saved = manager_.saveParamsToJson(*config);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().text, "user setting 4 has no load key");
  EXPECT_EQ(file(), kDefaultFile);
}

TEST_F(ConfigFile, an_unreadable_file_is_kept_aside_before_it_is_replaced) {
  write("{\"fov\": 70.0,");
  ASSERT_TRUE(manager_.resetToDefaults());
  EXPECT_EQ(folder_.read("config/default_config.json.bad"), "{\"fov\": 70.0,");
  EXPECT_EQ(file(), kDefaultFile);
}

TEST_F(ConfigFile, a_fifo_or_a_device_in_the_files_place_is_not_read) {
  const auto place = folder_ / "config" / "default_config.json";
  for (const bool fifo : {true, false}) {
    std::filesystem::create_directories(place.parent_path());
    std::filesystem::remove(place);
    if (fifo) {
      ASSERT_EQ(::mkfifo(place.c_str(), 0600), 0);  // no writer: a blocking read never returns
    } else {
      std::filesystem::create_symlink("/dev/zero", place);  // endless bytes
    }
    const auto config = manager_.loadCompleteConfigFromJson();
    ASSERT_TRUE(config) << fifo;
    EXPECT_EQ(config->integer("render_width"), 1920) << fifo;
    ASSERT_TRUE(manager_.resetToDefaults()) << fifo;
    EXPECT_EQ(file(), kDefaultFile);
    std::filesystem::path aside = place;
    aside += ".bad";
    EXPECT_EQ(std::filesystem::symlink_status(aside).type(),
              fifo ? std::filesystem::file_type::fifo : std::filesystem::file_type::symlink);
    std::filesystem::remove(aside);
  }
}

TEST_F(ConfigFile, auto_launch_switches_the_launch_script) {
  ASSERT_TRUE(manager_.resetToDefaults());
  EXPECT_EQ(manager_.isAutoLaunchEnabled(), false);
  ASSERT_TRUE(manager_.setAutoLaunchEnabled(true));
  EXPECT_EQ(json()["launch_script"], "xdg-open orvelxr://steamvr");
  EXPECT_EQ(manager_.isAutoLaunchEnabled(), true);
  ASSERT_TRUE(manager_.setAutoLaunchEnabled(false));
  EXPECT_EQ(json()["launch_script"], "");
  write(R"({"launch_script": "start orvelxr://steamvr"})");
  EXPECT_EQ(manager_.isAutoLaunchEnabled(), false);
  write(R"({"launch_script": false})");
  EXPECT_FALSE(manager_.isAutoLaunchEnabled());
}

TEST_F(ConfigFile, game_mode_settings_write_only_what_changed) {
  // A compact file stays compact while nothing changes: it was not written.
  const std::string compact = R"({"display_index":2,"open_track_port":4300,"use_open_track":true})";
  write(compact);
  ASSERT_TRUE(manager_.setDefaultOrvelXRSettings(2, 4300));
  EXPECT_EQ(file(), compact);
  ASSERT_TRUE(manager_.setDefaultOrvelXRSettings(1, 4242));
  const auto saved = json();
  EXPECT_EQ(saved["display_index"], 1);
  EXPECT_EQ(saved["open_track_port"], 4242);
  write(R"({"use_open_track": false})");
  ASSERT_TRUE(manager_.setDefaultOrvelXRSettings(0, 4242));
  EXPECT_EQ(json()["use_open_track"], true);
  write(R"({"display_index": "2"})");
  EXPECT_FALSE(manager_.setDefaultOrvelXRSettings(0, 4242));
}

TEST_F(ConfigFile, start_up_creates_no_folder_until_game_mode_first_needs_one) {
  Vrto3dJsonManager later([this] {
    return SteamVrDriverResult::withConfigPath(
        QString::fromStdString((folder_ / "later" / "vrto3d").string()));
  });
  later.init();
  EXPECT_FALSE(folder_.exists("later"));
  later.prepareFolder();
  EXPECT_TRUE(folder_.exists("later/vrto3d"));
}

TEST_F(ConfigFile, a_write_into_a_missing_folder_fails) {
  Vrto3dJsonManager elsewhere([this] {
    return SteamVrDriverResult::withConfigPath(QString::fromStdString((folder_ / "gone").string()));
  });
  elsewhere.loadVrto3dConfigPath();
  EXPECT_FALSE(elsewhere.resetToDefaults());
  EXPECT_FALSE(folder_.exists("gone"));
}

}  // namespace
}  // namespace app::features::game_mode
