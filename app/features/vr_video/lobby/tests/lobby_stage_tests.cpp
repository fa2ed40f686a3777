// The spatial lobby's stage: the pose value it reads, the transforms it gives its three items, and
// the items drawn and clicked through those transforms in a window.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QQmlApplicationEngine>
#include <QQuickItem>

#include <limits>

#include "app/features/vr_video/lobby/head_pose_holder.h"
#include "app/features/vr_video/lobby/stage_model.h"
#include "app/features/vr_video/tests/gl_screen.h"

namespace app::features::vr_video::lobby {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(VrLobbyHeadPoseHolder, notifies_only_when_the_pose_is_not_equal_to_the_stored_one) {
  VrLobbyHeadPoseHolder holder;
  EXPECT_TRUE(holder.pose() == (VrLobbyHeadPose{0, 0, 0}));
  int notified = 0;
  QObject::connect(&holder, &VrLobbyHeadPoseHolder::changed, [&] { ++notified; });
  struct Case {
    VrLobbyHeadPose pose;
    bool notifies;
  };
  const std::vector<Case> cases{
      {{0, 0, 0}, false},   {{0, 0, -0.0}, false},  // -0 equals 0
      {{10, 0, 0}, true},   {{10, 0, 0}, false},   {{10, 0, 1}, true},
      {{10, 2, 1}, true},   {{kNaN, 2, 1}, true},  // NaN equals no pose, itself included
      {{kNaN, 2, 1}, true}, {{10, 2, 1}, true},
  };
  for (const auto& c : cases) {
    const int before = notified;
    holder.set(c.pose);
    EXPECT_EQ(notified - before, c.notifies ? 1 : 0) << c.pose.yaw << " " << c.pose.roll;
  }
  EXPECT_DOUBLE_EQ(holder.yaw(), 10);
  EXPECT_DOUBLE_EQ(holder.pitch(), 2);
  EXPECT_DOUBLE_EQ(holder.roll(), 1);
}

struct Stage {
  VrLobbyHeadPoseHolder holder;
  VrLobbyStageModel model;
  Stage(double width, double height, double fov, double distance) {
    model.setStageWidth(width);
    model.setStageHeight(height);
    model.setFov(fov);
    model.setDistance(distance);
    model.setHeadPose(&holder);
  }
  // Where a point of the left, right or centre item is drawn in the stage.
  QPointF drawn(int panel, double x, double y) const {
    const QMatrix4x4 m = panel == 0   ? model.leftTransform()
                         : panel == 1 ? model.rightTransform()
                                      : model.centreTransform();
    return m.map(QPointF(x, y));
  }
};

TEST(VrLobbyStageModel, the_items_are_drawn_where_the_panels_project) {
  Stage stage(1440, 900, 82, 1.1);
  EXPECT_DOUBLE_EQ(stage.model.panelHeight(), 648);
  EXPECT_DOUBLE_EQ(stage.model.leftWidth(), 240);
  EXPECT_DOUBLE_EQ(stage.model.centreWidth(), 680);
  EXPECT_DOUBLE_EQ(stage.model.rightWidth(), 280);
  // At rest, from the stage's centre (720, 450): the reference spans of the three panels.
  EXPECT_NEAR(stage.drawn(2, 680, 324).x() - stage.drawn(2, 0, 324).x(), 618.18, 0.01);
  EXPECT_NEAR(stage.drawn(2, 340, 324).x(), 720, 1e-3);
  EXPECT_NEAR(stage.drawn(2, 340, 324).y(), 450, 1e-3);
  EXPECT_NEAR(stage.drawn(0, 0, 324).x() - 720, -587.55, 0.01);
  EXPECT_NEAR(stage.drawn(0, 240, 324).x() - 720, -327.27, 0.01);
  EXPECT_NEAR(stage.drawn(1, 0, 324).x() - 720, 327.27, 0.01);
  EXPECT_NEAR(stage.drawn(1, 280, 324).x() - 720, 636.57, 0.01);

  // Any pose: every item point lands where the panel's own projection puts it.
  const std::vector<VrLobbyHeadPose> poses{{0, 0, 0}, {20, -10, 0}, {-35, 25, 12}, {8, 3, -40}};
  const std::vector<QPointF> points{{0, 0}, {1, 1}, {0.5, 0.25}, {0.9, 0.7}};  // of width, height
  for (const auto& pose : poses) {
    stage.holder.set(pose);
    const auto panels = buildStage(stage.model.layout(), pose);
    const double widths[] = {240, 280, 680};
    for (int p = 0; p < 3; ++p) {
      ASSERT_TRUE(panels[p].visible) << p;
      for (const QPointF& f : points) {
        const double x = f.x() * widths[p], y = f.y() * 648;
        const auto expected = panels[p].project(x - widths[p] / 2, y - 324);
        const QPointF got = stage.drawn(p, x, y);
        EXPECT_NEAR(got.x(), 720 + expected[0], 0.05) << pose.yaw << " panel " << p;
        EXPECT_NEAR(got.y(), 450 + expected[1], 0.05) << pose.yaw << " panel " << p;
      }
    }
  }
}

TEST(VrLobbyStageModel, a_pose_reprojects_without_a_layout_step_and_an_equal_pose_does_nothing) {
  Stage stage(1280, 800, 82, 1);
  int layouts = 0, frames = 0;
  QObject::connect(&stage.model, &VrLobbyStageModel::layoutChanged, [&] { ++layouts; });
  QObject::connect(&stage.model, &VrLobbyStageModel::framesChanged, [&] { ++frames; });
  const QMatrix4x4 rest = stage.model.centreTransform();
  stage.holder.set({15, 0, 0});
  EXPECT_EQ(frames, 1);
  EXPECT_NE(stage.model.centreTransform(), rest);
  stage.holder.set({15, 0, 0});
  EXPECT_EQ(frames, 1);
  EXPECT_EQ(layouts, 0);

  stage.model.setDistance(1);  // unchanged
  EXPECT_EQ(layouts, 0);
  stage.model.setFov(60);
  EXPECT_EQ(layouts, 1);
  EXPECT_EQ(frames, 2);
  stage.model.setStageWidth(900);
  EXPECT_EQ(layouts, 2);
  EXPECT_NEAR(stage.model.centreWidth(), 680 * 0.65, 1e-9);
}

TEST(VrLobbyStageModel, unknown_poses_hide_every_panel_and_a_quarter_turn_hides_the_centre) {
  Stage stage(1440, 900, 82, 1.1);
  const auto shown = [&] {
    return std::array<bool, 3>{stage.model.leftVisible(), stage.model.rightVisible(),
                               stage.model.centreVisible()};
  };
  EXPECT_EQ(shown(), (std::array<bool, 3>{true, true, true}));
  stage.holder.set({kNaN, 0, 0});
  EXPECT_EQ(shown(), (std::array<bool, 3>{false, false, false}));
  stage.holder.set({0, kNaN, 0});
  EXPECT_EQ(shown(), (std::array<bool, 3>{false, false, false}));
  stage.holder.set({90, 0, 0});
  EXPECT_FALSE(stage.model.centreVisible());
  // A hidden item keeps a finite transform: it stands centred, as drawn without perspective.
  EXPECT_EQ(stage.model.centreTransform().map(QPointF(0, 0)), QPointF(380, 126));
  stage.holder.set({0, 0, 0});
  EXPECT_EQ(shown(), (std::array<bool, 3>{true, true, true}));

  // Dropping the holder shows the stage at rest; a stage without a size shows nothing.
  stage.holder.set({90, 0, 0});
  stage.model.setHeadPose(nullptr);
  EXPECT_TRUE(stage.model.centreVisible());
  VrLobbyStageModel empty;
  EXPECT_FALSE(empty.centreVisible() || empty.leftVisible() || empty.rightVisible());
}

// Three placeholder wings; the right one has a button that counts its clicks on the window.
constexpr auto kStageWindow = R"(
import QtQuick
import QtQuick.Controls
import OrvelXr
Window {
    id: window
    width: 1280; height: 800; visible: true
    color: "black"
    property int rightClicks: 0
    component Placeholder: Rectangle {
        property alias label: title.text
        radius: 22
        color: "#cc1d2430"
        border.color: "#55ffffff"
        border.width: 2
        // A glow just outside the bounds, as a frame's shadow is drawn.
        Rectangle {
            anchors.fill: parent
            anchors.margins: -10
            radius: 32
            color: "transparent"
            border.color: "#4060a0"
            border.width: 6
        }
        Text {
            id: title
            anchors.horizontalCenter: parent.horizontalCenter
            y: 28
            color: "white"
            font.pixelSize: 24
        }
        Grid {
            anchors.centerIn: parent
            columns: Math.max(1, Math.floor((parent.width - 40) / 70))
            spacing: 10
            Repeater {
                model: 12
                Rectangle { width: 60; height: 40; radius: 6; color: Qt.hsla(index / 12, 0.6, 0.5, 1) }
            }
        }
    }
    VrLobbySpatialStage {
        objectName: "stage"
        anchors.fill: parent
        fov: 82
        distance: 1.1
        leftWing: Component { Placeholder { label: "Library" } }
        centreWing: Component { Placeholder { label: "Videos" } }
        rightWing: Component {
            Placeholder {
                label: "Details"
                Button {
                    objectName: "playButton"
                    x: 40; y: 440; width: 160; height: 56
                    text: "Play"
                    onClicked: window.rightClicks += 1
                }
            }
        }
    }
}
)";

struct StageWindow {
  QQmlApplicationEngine engine;
  VrLobbyHeadPoseHolder holder;
  QQuickWindow* window = nullptr;
  QQuickItem* stage = nullptr;

  bool load() {
    window = testing::load_gl_window(engine, kStageWindow);
    stage = app::testing::find_item(window, "stage");
    if (stage == nullptr) return false;
    stage->setProperty("headPose", QVariant::fromValue(&holder));
    return test_support::eventually([&] {
      QCoreApplication::processEvents();
      return app::testing::find_item(window, "playButton") != nullptr;
    });
  }
  void save(const QString& name) const {
    QImage picture;
    ASSERT_TRUE(testing::grab_until(window, picture, [](const QImage& p) { return !p.isNull(); }));
    EXPECT_TRUE(picture.save(app::testing::screenshot_folder() + QLatin1Char('/') + name));
  }
  void click(QPointF at) const { testing::click_at(window, at); }
};

TEST(VrLobbySpatialStageScreen, the_stage_at_rest_and_turned) {
  VR_VIDEO_WITH_OPENGL();
  StageWindow screen;
  ASSERT_TRUE(screen.load());
  screen.save("vr_lobby_stage_rest.png");
  // What the centre wing draws 7 px above its top edge is drawn too (at 1 / 1.1 of its size).
  const StageLayout layout = StageLayout::of(1280, 800, 82, 1.1);
  const auto glow = buildStage(layout, {})[2].project(0, -layout.panelHeight / 2 - 7);
  QImage picture;
  ASSERT_TRUE(testing::grab_until(screen.window, picture, [&](const QImage& p) {
    return QColor(p.pixel(int(640 + glow[0]), int(400 + glow[1]))).blue() > 100;
  })) << QColor(picture.pixel(int(640 + glow[0]), int(400 + glow[1]))).name().toStdString();
  screen.holder.set({20, -10, 0});
  screen.save("vr_lobby_stage_turned.png");
  screen.holder.set({90, 0, 0});
  auto* centre = app::testing::find_item(screen.window, "centrePanel");
  ASSERT_NE(centre, nullptr);
  EXPECT_FALSE(centre->isVisible());
}

TEST(VrLobbySpatialStageScreen, a_button_on_a_turned_side_panel_is_clicked_where_it_is_drawn) {
  VR_VIDEO_WITH_OPENGL();
  StageWindow screen;
  ASSERT_TRUE(screen.load());
  const VrLobbyHeadPose turned{20, -10, 0};
  screen.holder.set(turned);
  QCoreApplication::processEvents();

  // The button's centre, in the right item, and where the right panel's projection draws it.
  const StageLayout layout = StageLayout::of(1280, 800, 82, 1.1);
  const double u = 40 + 80 - layout.right.width / 2, v = 440 + 28 - layout.panelHeight / 2;
  const auto offset = buildStage(layout, turned)[1].project(u, v);
  const QPointF drawn(640 + offset[0], 400 + offset[1]);
  const auto resting = buildStage(layout, {})[1].project(u, v);
  const QPointF drawnAtRest(640 + resting[0], 400 + resting[1]);
  const QPointF untransformed(40 + 80, 440 + 28);

  const auto clicks = [&] { return screen.window->property("rightClicks").toInt(); };
  screen.click(untransformed);
  screen.click(drawnAtRest);
  EXPECT_EQ(clicks(), 0);
  screen.click(drawn);
  EXPECT_EQ(clicks(), 1);

  // A hidden panel takes no clicks where it stood.
  screen.holder.set({kNaN, 0, 0});
  QCoreApplication::processEvents();
  screen.click(drawn);
  EXPECT_EQ(clicks(), 1);
}

}  // namespace
}  // namespace app::features::vr_video::lobby
