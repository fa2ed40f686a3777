// Frames per second of the desktop 360 view on a generated 4K equirectangular clip (decoded by
// libmpv, drawn through its OpenGL render API and projected by the fragment program in Qt Quick,
// on llvmpipe under Xvfb), next to the mpv program alone decoding the same clip in the same run.
// Both run untimed: as fast as they can, not at the clip's rate.
#include <benchmark/benchmark.h>

#include <mpv/client.h>

#include <QtQml/qqmlextensionplugin.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <chrono>
#include <cstdio>
#include <memory>

#include "app/features/vr_video/mpv_item.h"
#include "app/features/vr_video/player_controller.h"
#include "app/features/vr_video/tests/test_media.h"
#include "app/testing/quick_screens.h"
#include "shared/test_support/child_process.h"
#include "shared/test_support/eventually.h"
#include "shared/test_support/temp_folder.h"
#include "shared/test_support/xvfb_server.h"

Q_IMPORT_QML_PLUGIN(OrvelXrPlugin)

namespace {

using app::features::vr_video::MpvEngine;
using app::features::vr_video::MpvItem;
using app::features::vr_video::SphereCoverage;
using app::features::vr_video::StereoLayout;
using app::features::vr_video::Vr360PlayerController;
namespace media = app::features::vr_video::testing;

constexpr double kSeconds = 4.0;

// The clip: the equirectangular test pattern turning slowly, 3840 x 1920 at 30 frames, H.264.
const std::filesystem::path* clip() {
  static test_support::TempFolder folder;
  static const std::optional<std::filesystem::path> made =
      []() -> std::optional<std::filesystem::path> {
    const auto png = folder / "pattern.png";
    if (!media::equirect_pattern(3840, 1920, 360).save(QString::fromStdString(png.string()))) {
      return std::nullopt;
    }
    const auto out = folder / "equirect_4k.mp4";
    if (!media::run_ffmpeg(
            {"-loop", "1", "-framerate", "30", "-i", QString::fromStdString(png.string()), "-vf",
             "scroll=horizontal=0.004", "-t", QString::number(kSeconds), "-c:v", "libx264",
             "-preset", "ultrafast", "-pix_fmt", "yuv420p"},
            out)) {
      return std::nullopt;
    }
    return out;
  }();
  return made ? &*made : nullptr;
}

void mpv_alone(benchmark::State& state) {
  const auto* path = clip();
  if (path == nullptr) return state.SkipWithError("ffmpeg made no clip");
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    test_support::ChildProcess mpv(
        "/usr/bin/mpv", {"--no-config", "--vo=null", "--ao=null", "--untimed", "--hwdec=no",
                         "--really-quiet", path->string()});
    const auto status = mpv.wait(std::chrono::seconds(120));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (status != 0) return state.SkipWithError("mpv did not play the clip");
    state.SetIterationTime(seconds);
    state.counters["frames_per_second"] = kSeconds * 30 / seconds;
  }
}

void desktop_view_projected(benchmark::State& state) {
  const auto* path = clip();
  if (path == nullptr) return state.SkipWithError("ffmpeg made no clip");
  for (auto _ : state) {
    // A window of its own each time, so that every run opens the clip afresh.
    QQmlApplicationEngine engine;
    QQuickWindow* window = app::testing::load_window(engine, R"(
  import QtQuick
  import OrvelXr
  Window {
      width: 1280; height: 720; visible: true; color: "black"
      DesktopVr360View { anchors.fill: parent }
  })",
                                                     QSGRendererInterface::OpenGL);
    if (window == nullptr) return state.SkipWithError("the view did not load");
    auto* view = app::testing::find_item(window, "desktopVr360View");
    auto* item = qobject_cast<MpvItem*>(app::testing::find_item(window, "vr360Engine"));
    if (view == nullptr || item == nullptr || item->engine() == nullptr) {
      return state.SkipWithError("no OpenGL engine item");
    }
    mpv_set_property_string(item->engine()->handle()->get(), "untimed", "yes");
    Vr360PlayerController controller;
    view->setProperty("controller", QVariant::fromValue(&controller));
    bool ended = false;
    const auto connection =
        QObject::connect(item->engine(), &MpvEngine::endReached, [&] { ended = true; });
    const int drawnBefore = item->framesDrawn();
    QElapsedTimer timer;
    timer.start();
    // 0: projected as 360°; 1: the same frames as a plain flat video, without the projection.
    (void)controller.initialize(QString::fromStdString(path->string()), StereoLayout::mono,
                                state.range(0) == 0 ? SphereCoverage::full : SphereCoverage::flat);
    const bool done = test_support::eventually(
        [&] {
          QCoreApplication::processEvents();
          return ended;
        },
        std::chrono::seconds(120));
    const double seconds = timer.nsecsElapsed() / 1e9;
    QObject::disconnect(connection);
    if (!done) return state.SkipWithError("the clip did not end");
    double decoded = 0;
    mpv_get_property(item->engine()->handle()->get(), "estimated-frame-number", MPV_FORMAT_DOUBLE,
                     &decoded);
    state.SetIterationTime(seconds);
    state.counters["frames_per_second"] = (item->framesDrawn() - drawnBefore) / seconds;
    state.counters["decoded_per_second"] = decoded / seconds;
  }
}

BENCHMARK(mpv_alone)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(desktop_view_projected)
    ->ArgName("plain")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Qt Quick has OpenGL only on a display of its own: the xcb platform on an Xvfb server.
  auto server = test_support::XvfbServer::start("1920x1080x24");
  if (!server) {
    std::puts("vr360_player_bench: no Xvfb, nothing measured");
    return 0;
  }
  test_support::DisplayEnvironment display(*server);
  qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
