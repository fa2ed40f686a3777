#include <gtest/gtest.h>

#include <QQmlApplicationEngine>
#include <QQuickItem>

#include "app/features/vr_video/lobby/open_url_dialog_model.h"
#include "app/features/vr_video/tests/gl_screen.h"

namespace app::features::vr_video::lobby {
namespace {

using Json = nlohmann::ordered_json;

constexpr auto kWindow = R"(
import QtQuick
import QtQuick.Controls
import OrvelXr
ApplicationWindow {
    width: 640; height: 720; visible: true
    color: "#101418"
    OpenUrlDialog { objectName: "dialog"; anchors.centerIn: parent }
}
)";

std::vector<Json> saved_urls() {
  return {Json{{"url", "https://cdn.example/alps-360.mp4"},
               {"title", "Alps flight"},
               {"stereo", 1},
               {"coverage", 5}},
          Json{{"url", "rtsp://cam.lan/live"}, {"stereo", 0}, {"coverage", 2}}};
}

bool settle(const std::function<bool()>& condition) {
  return test_support::eventually([&] {
    QCoreApplication::processEvents();
    return condition();
  });
}

TEST(OpenUrlDialogModel, rows_picks_removals_and_closing_without_a_result) {
  std::vector<QString> removed;
  OpenUrlDialogModel model(OpenUrlDialogState(
      saved_urls(), [&](const QString& url) { removed.push_back(url); }, "",
      StereoLayout::topBottom, SphereCoverage::full));
  const QVariantList rows = model.bookmarkRows();
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0].toMap()["primary"], "Alps flight");
  EXPECT_EQ(rows[0].toMap()["secondary"], "https://cdn.example/alps-360.mp4");
  EXPECT_EQ(rows[1].toMap()["primary"], "rtsp://cam.lan/live");
  EXPECT_EQ(rows[1].toMap()["secondary"], "");
  EXPECT_EQ(model.stereoIndex(), static_cast<int>(StereoLayout::leftRight));

  // Only mono and side by side can be chosen here.
  model.setStereoIndex(static_cast<int>(StereoLayout::topBottom));
  EXPECT_EQ(model.stereoIndex(), static_cast<int>(StereoLayout::leftRight));
  model.setCoverageIndex(7);
  EXPECT_EQ(model.coverageIndex(), static_cast<int>(SphereCoverage::full));

  model.removeSaved(1);
  model.removeSaved(5);
  EXPECT_EQ(removed, std::vector<QString>{"rtsp://cam.lan/live"});
  EXPECT_EQ(model.bookmarkRows().size(), 1);

  int finished = 0;
  QObject::connect(&model, &OpenUrlDialogModel::finished, [&] { ++finished; });
  model.pick(0);
  ASSERT_EQ(finished, 1);
  ASSERT_TRUE(model.result().has_value());
  EXPECT_EQ(model.result()->url, "https://cdn.example/alps-360.mp4");
  EXPECT_EQ(model.result()->stereo, StereoLayout::leftRight);
  EXPECT_EQ(model.result()->coverage, SphereCoverage::full);
  EXPECT_FALSE(model.result()->save);
  // Closed: nothing more comes out of it.
  model.submit();
  model.dismiss();
  EXPECT_EQ(finished, 1);

  OpenUrlDialogModel dismissed(
      OpenUrlDialogState({}, {}, "", StereoLayout::mono, SphereCoverage::half));
  dismissed.dismiss();
  EXPECT_FALSE(dismissed.result().has_value());
}

TEST(OpenUrlDialogScreen, shows_the_error_and_hides_the_saved_section_after_the_last_delete) {
  VR_VIDEO_WITH_OPENGL();
  OpenUrlDialogModel model(OpenUrlDialogState(
      saved_urls(), [](const QString&) {}, "", StereoLayout::topBottom, SphereCoverage::half));
  QQmlApplicationEngine engine;
  QQuickWindow* window = testing::load_gl_window(engine, kWindow);
  ASSERT_NE(window, nullptr);
  QQuickItem* dialog = app::testing::find_item(window, "dialog");
  ASSERT_NE(dialog, nullptr);
  dialog->setProperty("controller", QVariant::fromValue(&model));
  ASSERT_TRUE(settle([&] { return app::testing::find_item(window, "savedRow_1") != nullptr; }));

  model.editUrl("ftp://cdn.example/v.mp4");
  model.setTitle("Lake");
  model.submit();
  QQuickItem* error = nullptr;
  ASSERT_TRUE(settle([&] {
    error = app::testing::find_item(window, "urlError");
    return error != nullptr && error->isVisible();
  }));
  EXPECT_EQ(error->property("text").toString(),
            "Enter a valid http://, https://, or rtsp:// stream URL");
  QQuickItem* clear = app::testing::find_item(window, "clearButton");
  ASSERT_NE(clear, nullptr);
  EXPECT_TRUE(clear->isVisible());
  QQuickItem* sbs = app::testing::find_item(window, "chip_3D SBS");
  QQuickItem* half = app::testing::find_item(window, "chip_VR180°");
  ASSERT_TRUE(sbs != nullptr && half != nullptr);
  EXPECT_TRUE(sbs->property("highlighted").toBool());
  EXPECT_TRUE(half->property("highlighted").toBool());
  QImage picture;
  ASSERT_TRUE(testing::grab_until(window, picture, [](const QImage& p) { return !p.isNull(); }));
  EXPECT_TRUE(picture.save(app::testing::screenshot_folder() +
                           QStringLiteral("/vr_lobby_open_url_dialog.png")));

  model.clear();
  model.removeSaved(1);
  model.removeSaved(0);
  QQuickItem* heading = app::testing::find_item(window, "savedHeading");
  ASSERT_NE(heading, nullptr);
  ASSERT_TRUE(settle([&] { return !heading->isVisible() && !clear->isVisible(); }));
  EXPECT_FALSE(error->isVisible());
  ASSERT_TRUE(testing::grab_until(window, picture, [](const QImage& p) { return !p.isNull(); }));
  EXPECT_TRUE(picture.save(app::testing::screenshot_folder() +
                           QStringLiteral("/vr_lobby_open_url_dialog_empty.png")));
}

}  // namespace
}  // namespace app::features::vr_video::lobby
