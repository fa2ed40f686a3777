#include "app/features/game_mode/vr_to_3d_config_controller.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroTask>

#include "app/core/l10n/s.h"
#include "shared/test_support/temp_folder.h"

namespace app::features::game_mode {
namespace {

class ConfigEditor : public ::testing::Test {
 protected:
  ConfigEditor() {
    if (!core::l10n::S::instance().has_current()) {
      core::l10n::S::instance().preheat(QStringLiteral("en"));
    }
    json_.init();
  }
  std::unique_ptr<VrTo3dConfigController> open_editor() {
    ConfigEditorLinks links;
    links.json = &json_;
    links.presentError = [this](const QString& t) { errors_.push_back(t); };
    links.presentSuccess = [this](const QString& t) { successes_.push_back(t); };
    links.chooseMonitor = [this](auto) -> QCoro::Task<void> {
      ++choices_;
      co_return;
    };
    links.displayIndex = [this](auto) -> QCoro::Task<std::optional<int>> {
      std::optional<int> index = index_;
      co_return index;
    };
    links.chosenDisplay = [this](const auto&) { return chosen_; };
    auto editor = std::make_unique<VrTo3dConfigController>(links);
    editor->_loadConfig();
    return editor;
  }
  OrderedJson file() const { return OrderedJson::parse(folder_.read("cfg/default_config.json")); }

  test_support::TempFolder folder_;
  Vrto3dJsonManager json_{[this] {
    return SteamVrDriverResult::withConfigPath(QString::fromStdString((folder_ / "cfg").string()));
  }};
  std::vector<QString> errors_, successes_;
  int choices_ = 0;
  std::optional<int> index_;
  std::optional<std::tuple<QString, int, int>> chosen_;
};

TEST_F(ConfigEditor, without_a_file_the_defaults_show_and_a_save_writes_no_user_settings) {
  auto editor = open_editor();
  EXPECT_FALSE(editor->loading());
  EXPECT_EQ(editor->numbers().value("fov"), "90.0");
  EXPECT_TRUE(editor->userSettings().isEmpty());
  ASSERT_TRUE(editor->_saveConfig());
  EXPECT_EQ(file()["user_settings"], OrderedJson::array());
  EXPECT_EQ(successes_, (std::vector<QString>{"Configuration saved successfully"}));
}

TEST_F(ConfigEditor, edits_are_filtered_and_saved_while_unshown_values_keep_the_file) {
  folder_.write("cfg/default_config.json",
                R"({"hmd_x": 0.25, "framepack_offset": 7, "pose_reset_key": "VK_F9"})");
  auto editor = open_editor();
  EXPECT_EQ(editor->setNumber("render_width", "12a80"), "1280");
  EXPECT_EQ(editor->setNumber("depth", "0.5.1"), "0.5");
  editor->setNumber("render_height", "");
  editor->setName("pose_reset_key", "");
  editor->setFlag("dash_enable", true);
  editor->setAutoLaunch(true);
  ASSERT_TRUE(editor->_saveConfig());
  const auto saved = file();
  EXPECT_EQ(saved["render_width"], 1280);
  EXPECT_EQ(saved["render_height"], 1080);
  EXPECT_EQ(saved["depth"], 0.5);
  EXPECT_EQ(saved["hmd_x"], 0.25);
  EXPECT_EQ(saved["framepack_offset"], 7);
  EXPECT_EQ(saved["pose_reset_key"], "VK_F9");
  EXPECT_EQ(saved["dash_enable"], true);
  EXPECT_EQ(saved["launch_script"], "xdg-open orvelxr://steamvr");

  editor->setNumber("fov", ".");
  EXPECT_FALSE(editor->_saveConfig());
  EXPECT_EQ(errors_.back(), "Failed to save config: not a number: \".\"");
}

TEST_F(ConfigEditor, user_settings_are_added_named_removed_and_renumbered) {
  auto editor = open_editor();
  for (int i = 0; i < 3; ++i) editor->_addUserSetting();
  editor->setUserSettingName(1, "loadKey", "VK_NUMPAD1");
  editor->setUserSettingName(1, "keyType", "switch");
  editor->_removeUserSetting(0);
  const auto entries = editor->userSettings();
  ASSERT_EQ(entries.size(), 2);
  EXPECT_EQ(entries[0].toMap().value("title"), "User Setting 1");
  EXPECT_EQ(entries[0].toMap().value("subtitle"),
            QString::fromUtf8("Load: NUMPAD1 \u2022 Type: Switch"));
  EXPECT_EQ(entries[1].toMap().value("subtitle"), "No configuration");
  EXPECT_FALSE(editor->_saveConfig()) << "no depth text";
}

TEST_F(ConfigEditor, the_display_choice_sets_the_index_or_says_it_failed) {
  auto editor = open_editor();
  QCoro::waitFor(editor->_selectDisplayForSteamVR());
  EXPECT_EQ(errors_, (std::vector<QString>{"Failed to select display"}));
  EXPECT_EQ(editor->displayCardText(), "Tap to select display for launching SteamVR");
  index_ = 2;
  chosen_ = std::tuple(QStringLiteral("Glasses"), 3840, 1080);
  QCoro::waitFor(editor->_selectDisplayForSteamVR());
  EXPECT_EQ(choices_, 2);
  EXPECT_EQ(editor->numbers().value("display_index"), "2");
  EXPECT_EQ(editor->displayCardText(), "Glasses (3840x1080) (Index:2)");
  EXPECT_EQ(file()["display_index"], 2);
}

TEST_F(ConfigEditor, reset_writes_the_defaults_and_shows_them) {
  folder_.write("cfg/default_config.json", R"({"fov": 70.0})");
  auto editor = open_editor();
  EXPECT_EQ(editor->numbers().value("fov"), "70.0");
  editor->_resetToDefaults();
  EXPECT_EQ(editor->numbers().value("fov"), "90.0");
  EXPECT_EQ(editor->userSettings().size(), 3);
  EXPECT_EQ(successes_.back(), "Configuration reset to defaults");
}

TEST_F(ConfigEditor, a_broken_file_keeps_the_fields_and_says_why) {
  folder_.write("cfg/default_config.json", R"({"fov": 90})");
  auto editor = open_editor();
  EXPECT_EQ(errors_,
            (std::vector<QString>{"Failed to load config: \"fov\" must be a real number"}));
  EXPECT_FALSE(editor->loading());
  editor->endpointSaved("127.0.0.1", "4300");
  EXPECT_EQ(editor->draft().openTrackPort, 4300);
}

}  // namespace
}  // namespace app::features::game_mode
