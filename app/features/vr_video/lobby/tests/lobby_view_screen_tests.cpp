// The VR video lobby as the dashboard opens it, drawn and saved for a person to look at.
#include <gtest/gtest.h>

#include <QPointer>
#include <QQuickItem>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/core/linked_pages.h"
#include "app/core/router.h"
#include "app/features/vr_video/lobby/lobby_screen.h"
#include "app/features/vr_video/tests/gl_screen.h"
#include "app/features/vr_video/tests/test_media.h"
#include "app/services/data_protection.h"
#include "app/services/native/testing/fake_native_core_api.h"
#include "app/testing/screen_services.h"
#include "app/testing/screen_test_support.h"
#include "shared/test_support/facility.h"
#include "shared/test_support/scoped_env.h"
#include "shared/test_support/temp_folder.h"

namespace app::features::vr_video::lobby {
namespace {

namespace fs = std::filesystem;
using app::testing::ScreenWindow;
using app::testing::settle;

QString q(const fs::path& path) { return QString::fromStdString(path.string()); }

/// Pushes the lobby as the dashboard's display choice does once it is made.
void push_lobby(bool is3d) {
  core::AppRouter::shared().pushIfPresent(
      QString::fromLatin1(core::pages::kVrVideoLobby),
      {{QStringLiteral("device"), QVariant::fromValue(services::native::ArDevice{})},
       {QStringLiteral("start3d"), is3d},
       {QStringLiteral("fixed3d"), is3d}});
}

class LobbyView : public ::testing::Test {
 protected:
  LobbyView() {
    services::set_data_protection(services::make_fake_protection());
    const fs::path videos = folder / "Videos";
    fs::create_directories(videos);
    // The scan goes by extension; the contents only give the sizes.
    const std::vector<std::pair<const char*, std::size_t>> files{{"Alps Flight 180.mp4", 3 << 20},
                                                                 {"Coral Reef 360.mkv", 900 << 10},
                                                                 {"Concert_SBS_3D.mp4", 5 << 20},
                                                                 {"City Walk.webm", 64 << 10},
                                                                 {"readme.txt", 10}};
    for (const auto& [name, size] : files) {
      std::ofstream(videos / name, std::ios::binary) << std::string(size, '\0');
    }
    screens.storage.addVrVideoFolder(q(videos));
  }
  ~LobbyView() override { services::set_data_protection(nullptr); }

  /// Opens the lobby as the dashboard does after its display dialog; the shown page's model.
  VrVideoLobbyScreen* open_from_dashboard(ScreenWindow& window, bool is3d) {
    if (window.window() == nullptr || !settle([&] { return window.window()->isExposed(); })) {
      return nullptr;
    }
    push_lobby(is3d);
    VrVideoLobbyScreen* screen = nullptr;
    settle([&] {
      QQuickItem* page = window.find("VrVideoLobbyView");
      QQuickItem* navigator = window.find("navigator");
      screen = page ? page->property("screen").value<VrVideoLobbyScreen*>() : nullptr;
      // The push slides the page in; the pictures are taken once it stands.
      return screen != nullptr && screen->ready() && !screen->scanning() &&
             window.find(is3d ? "spatialLobby" : "flatLobby") != nullptr && page->x() == 0 &&
             page->opacity() == 1 && !navigator->property("busy").toBool();
    });
    return screen;
  }

  test_support::TempFolder folder;
  test_support::ScopedEnv data{"XDG_DATA_HOME", (folder / "data").string()};
  services::native::testing::FakeNativeCoreApi api;
  app::testing::RegisteredScreenServices screens{api, folder / "prefs.json"};
};

TEST_F(LobbyView, the_dashboard_push_shows_the_flat_lobby_its_settings_and_the_remote_notice) {
  ScreenWindow window(1280, 760);
  VrVideoLobbyScreen* screen = open_from_dashboard(window, false);
  ASSERT_NE(screen, nullptr);
  EXPECT_FALSE(screen->spatialMode());
  EXPECT_EQ(screen->entries().size(), 4) << "video files only";
  EXPECT_EQ(window.find("spatialHint"), nullptr);
  EXPECT_TRUE(settle([&] { return window.findAll("glassesStatusChip").size() == 1; }));
  window.save("vr_lobby_flat.png");

  screen->openSettings();
  ASSERT_TRUE(settle([&] { return screen->heading() == "Settings"; }));
  window.save("vr_lobby_flat_settings.png");

  screen->chooseFilter("remoteServer");
  ASSERT_TRUE(settle([&] {
    QQuickItem* notice = window.find("remoteNotice");
    return notice != nullptr && notice->isVisible();
  }));
  window.save("vr_lobby_remote_notice.png");

  // The notice's button and the rail's stream action open their dialogs over the lobby.
  const auto shown = [&](const char* name) {
    QQuickItem* item = window.find(name);
    return item != nullptr && item->isVisible();
  };
  screen->showServerDialog();
  ASSERT_TRUE(settle([&] { return shown("remoteServerDialog"); }));
  screen->closeServerDialog();
  ASSERT_TRUE(settle([&] { return !shown("remoteServerDialog"); }));
  screen->showOpenUrlDialog();
  ASSERT_TRUE(settle([&] { return shown("openUrlDialog"); }));
  EXPECT_TRUE(settle([&] {
    QQuickItem* field = window.find("urlField");
    return field != nullptr && field->hasActiveFocus();
  })) << "the address field takes the keys as the dialog opens";
  screen->closeOpenUrlDialog();
  ASSERT_TRUE(
      settle([&] { return !shown("openUrlDialog") && screen->openUrlDialog() == nullptr; }));
  EXPECT_FALSE(screen->playing());
}

TEST_F(LobbyView, keys_reach_the_screen_but_typing_in_the_search_box_only_types) {
  ScreenWindow window(1280, 760);
  VrVideoLobbyScreen* screen = open_from_dashboard(window, false);
  ASSERT_NE(screen, nullptr);
  const auto press = [&](int key, const QString& text = {}) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(window.window(), &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(window.window(), &up);
    QCoreApplication::processEvents();
  };
  press(Qt::Key_F, "f");
  EXPECT_TRUE(screen->fullScreen());

  QQuickItem* search = window.find("searchField");
  ASSERT_NE(search, nullptr);
  QMetaObject::invokeMethod(search, "forceActiveFocus");
  ASSERT_TRUE(settle([&] { return search->hasActiveFocus(); }));
  press(Qt::Key_F, "f");
  EXPECT_TRUE(screen->fullScreen()) << "an F typed in the search box";
  EXPECT_EQ(screen->searchText(), "f");
  press(Qt::Key_Escape);
  EXPECT_FALSE(screen->fullScreen()) << "Escape acts even there";
}

TEST_F(LobbyView, the_rails_back_button_leaves_the_screen_and_ends_its_model) {
  ScreenWindow window(1280, 760);
  ASSERT_NE(open_from_dashboard(window, false), nullptr);
  push_lobby(false);
  ASSERT_TRUE(settle([&] { return core::AppRouter::shared().depth() == 2; }));
  QPointer<VrVideoLobbyScreen> top;
  QQuickItem* back = nullptr;
  ASSERT_TRUE(settle([&] {
    QQuickItem* navigator = window.find("navigator");
    auto* page = navigator->property("currentItem").value<QQuickItem*>();
    top = page ? page->property("screen").value<VrVideoLobbyScreen*>() : nullptr;
    back = nullptr;
    for (QQuickItem* button : window.findAll("backButton")) {
      if (button->isVisible() && page->isAncestorOf(button)) back = button;
    }
    return top && back != nullptr && !navigator->property("busy").toBool();
  }));
  QMetaObject::invokeMethod(back, "tapped");
  ASSERT_TRUE(settle([&] { return core::AppRouter::shared().depth() == 1 && top.isNull(); }));
}

TEST_F(LobbyView, a_played_video_shows_the_inline_player_and_escape_returns_to_the_lobby) {
  VR_VIDEO_WITH_OPENGL();
  if (!testing::ffmpeg_installed()) ORVELXR_FACILITY_SKIP() << "no ffmpeg";
  const auto clip = testing::test_picture_clip(folder.path(), 4, 640, 320);
  ASSERT_TRUE(clip);
  ScreenWindow window(1280, 760, QSGRendererInterface::OpenGL);
  VrVideoLobbyScreen* screen = open_from_dashboard(window, false);
  ASSERT_NE(screen, nullptr);
  screen->playFile(QUrl::fromLocalFile(q(*clip)));
  ASSERT_TRUE(settle([&] { return window.find("inlinePlayer") != nullptr; }));
  EXPECT_EQ(screen->playerTitle(), "test_picture");
  EXPECT_TRUE(screen->entries().isEmpty());
  ASSERT_TRUE(settle([&] { return screen->controller()->durationMs() > 0; }));
  window.save("vr_lobby_inline_player.png");

  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(window.window(), &escape);
  ASSERT_TRUE(settle([&] { return window.find("flatLobby") != nullptr; }));
  EXPECT_FALSE(screen->playing());
  EXPECT_EQ(screen->entries().size(), 4);
  EXPECT_TRUE(screen->state()->recentKeys().contains(q(*clip)));
}

TEST_F(LobbyView, the_spatial_lobby_stands_the_wings_around_the_viewer) {
  VR_VIDEO_WITH_OPENGL();
  ScreenWindow window(1280, 800, QSGRendererInterface::OpenGL);
  VrVideoLobbyScreen* screen = open_from_dashboard(window, true);
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(screen->spatialMode());
  EXPECT_TRUE(screen->fullScreen()) << "the dashboard switched to full screen";
  ASSERT_NE(window.find("spatialStage"), nullptr);
  ASSERT_NE(window.find("spatialHint"), nullptr);
  window.save("vr_lobby_spatial.png");

  screen->drag(-120, -40);
  EXPECT_NEAR(screen->headPose()->yaw(), -26.4, 1e-9);
  window.save("vr_lobby_spatial_turned.png");
}

}  // namespace
}  // namespace app::features::vr_video::lobby
