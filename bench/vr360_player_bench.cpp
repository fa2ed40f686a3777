// Frames per second of the desktop 360 view on a generated 4K equirectangular clip (decoded by
// libmpv, drawn into the engine item's texture and projected by the fragment program in Qt
// Quick, on llvmpipe under Xvfb), next to the mpv program alone decoding the same clip in the
// same run.
// Both run untimed: as fast as they can, not at the clip's rate.
//
// realtime_vs_mpv plays a longer clip at its own rate, first in the desktop 360 view (1280 x 720)
// and then in the mpv program showing it in a 1280 x 720 window of the same X server (software GL
// as well). For each it counts the processor time per second of playing (its own process and the
// X server's, from the first second to the end) and the dropped frames; "vs_mpv" is the ratio of
// the two processor figures.
#include <benchmark/benchmark.h>

#include <mpv/client.h>

#include <QtQml/qqmlextensionplugin.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/features/vr_video/mpv_item.h"
#include "app/features/vr_video/player_controller.h"
#include "app/features/vr_video/tests/test_media.h"
#include "app/testing/quick_screens.h"
#include "bench/thread_cpu.h"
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
constexpr double kRealtimeSeconds = 10.0;

const test_support::XvfbServer* x_server = nullptr;

// The clip: the equirectangular test pattern turning slowly, 3840 x 1920 at 30 frames, H.264.
const std::filesystem::path* clip(double seconds = kSeconds) {
  static test_support::TempFolder folder;
  static std::map<double, std::optional<std::filesystem::path>> made;
  if (auto found = made.find(seconds); found != made.end()) {
    return found->second ? &*found->second : nullptr;
  }
  auto& entry = made[seconds];
  const auto png = folder / "pattern.png";
  if (!std::filesystem::exists(png) &&
      !media::equirect_pattern(3840, 1920, 360).save(QString::fromStdString(png.string()))) {
    return nullptr;
  }
  const auto out = folder / ("equirect_4k_" + std::to_string(int(seconds)) + "s.mp4");
  if (!media::run_ffmpeg(
          {"-loop", "1", "-framerate", "30", "-i", QString::fromStdString(png.string()), "-vf",
           "scroll=horizontal=0.004", "-t", QString::number(seconds), "-c:v", "libx264", "-preset",
           "ultrafast", "-pix_fmt", "yuv420p"},
          out)) {
    return nullptr;
  }
  entry = out;
  return &*entry;
}

double x_server_cpu() {
  return x_server ? bench_support::cpu_seconds("/proc/" + std::to_string(x_server->pid()) + "/stat")
                  : 0.0;
}

/// Processor seconds per second and dropped frames of one real-time playback.
struct Playback {
  double cores = 0;
  double dropped = 0;
};

/// Measures from the first second of the clip to its end: `cpu` gives the player's processor
/// seconds so far, `position` the clip's position (negative until known) and `ended` whether
/// it reached the end; `dropped` is read at the end.
std::optional<Playback> measure_playback(const std::function<double()>& cpu,
                                         const std::function<double()>& position,
                                         const std::function<bool()>& ended,
                                         const std::function<double()>& dropped) {
  const auto limit = std::chrono::seconds(int(kRealtimeSeconds) * 6 + 60);
  if (!test_support::eventually([&] { return position() >= 1.0; }, limit)) return std::nullopt;
  const double cpu_start = cpu() + x_server_cpu();
  const auto start = std::chrono::steady_clock::now();
  if (!test_support::eventually(ended, limit)) return std::nullopt;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return Playback{(cpu() + x_server_cpu() - cpu_start) / seconds, dropped()};
}

/// A line-by-line JSON client of mpv's IPC socket.
class MpvIpc {
 public:
  explicit MpvIpc(const std::string& path) {
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~MpvIpc() {
    if (fd_ >= 0) close(fd_);
  }
  MpvIpc(const MpvIpc&) = delete;
  MpvIpc& operator=(const MpvIpc&) = delete;
  bool connected() const { return fd_ >= 0; }

  /// The answer's "data" to a command, skipping the events in between; null on failure.
  nlohmann::json command(const std::vector<std::string>& words) {
    const int id = ++next_id_;
    nlohmann::json request = nlohmann::json::object();
    request["command"] = words;
    request["request_id"] = id;
    const std::string line = request.dump() + "\n";
    if (fd_ < 0 || send(fd_, line.data(), line.size(), MSG_NOSIGNAL) != ssize_t(line.size())) {
      return nullptr;
    }
    for (;;) {
      const auto end = pending_.find('\n');
      if (end == std::string::npos) {
        char buffer[4096];
        const ssize_t n = read(fd_, buffer, sizeof buffer);
        if (n <= 0) return nullptr;
        pending_.append(buffer, std::size_t(n));
        continue;
      }
      auto answer = nlohmann::json::parse(pending_.substr(0, end), nullptr, false);
      pending_.erase(0, end + 1);
      if (answer.is_object() && answer.value("request_id", -1) == id) {
        return answer.value("error", "") == "success" ? answer["data"] : nlohmann::json();
      }
    }
  }
  double number(const char* property) {
    const auto value = command({"get_property", property});
    return value.is_number() ? value.get<double>() : -1.0;
  }

 private:
  int fd_ = -1;
  int next_id_ = 0;
  std::string pending_;
};

/// The mpv program showing `path` in a 1280 x 720 window at the clip's rate.
std::optional<Playback> mpv_window_playback(const std::filesystem::path& path) {
  test_support::TempFolder folder;
  const auto socket = (folder / "mpv.socket").string();
  // --gpu-sw: mpv otherwise refuses llvmpipe, the only OpenGL of the X server.
  test_support::ChildProcess mpv(
      "/usr/bin/mpv",
      {"--no-config", "--no-audio", "--vo=gpu", "--gpu-sw", "--hwdec=no", "--geometry=1280x720",
       "--keep-open=yes", "--really-quiet", "--input-ipc-server=" + socket, path.string()});
  if (!test_support::eventually([&] { return std::filesystem::exists(socket); })) {
    return std::nullopt;
  }
  MpvIpc ipc(socket);
  if (!ipc.connected()) return std::nullopt;
  const auto stat = "/proc/" + std::to_string(mpv.pid()) + "/stat";
  auto played = measure_playback(
      [&] { return bench_support::cpu_seconds(stat); }, [&] { return ipc.number("time-pos"); },
      [&] {
        return ipc.command({"get_property", "eof-reached"}) == true;
      },
      [&] { return ipc.number("frame-drop-count") + ipc.number("decoder-frame-drop-count"); });
  ipc.command({"quit"});
  mpv.wait(std::chrono::seconds(10));
  if (!played) std::fprintf(stderr, "mpv: %s\n", mpv.err().c_str());
  return played;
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

void realtime_vs_mpv(benchmark::State& state) {
  const auto* path = clip(kRealtimeSeconds);
  if (path == nullptr) return state.SkipWithError("ffmpeg made no clip");
  for (auto _ : state) {
    std::optional<Playback> ours;
    {
      QQmlApplicationEngine engine;
      QQuickWindow* window = app::testing::load_window(engine, R"(
  import QtQuick
  import OrvelXr
  Window {
      width: 1280; height: 720; visible: true; color: "black"
      DesktopVr360View { anchors.fill: parent }
  })",
                                                       QSGRendererInterface::OpenGL);
      auto* view = window ? app::testing::find_item(window, "desktopVr360View") : nullptr;
      auto* item =
          window ? qobject_cast<MpvItem*>(app::testing::find_item(window, "vr360Engine")) : nullptr;
      if (view == nullptr || item == nullptr || item->engine() == nullptr) {
        return state.SkipWithError("no OpenGL engine item");
      }
      mpv_handle* handle = item->engine()->handle()->get();
      Vr360PlayerController controller;
      view->setProperty("controller", QVariant::fromValue(&controller));
      (void)controller.initialize(QString::fromStdString(path->string()), StereoLayout::mono,
                                  SphereCoverage::full);
      const auto property = [&](const char* name) {
        QCoreApplication::processEvents();
        double v = -1;
        return mpv_get_property(handle, name, MPV_FORMAT_DOUBLE, &v) == 0 ? v : -1.0;
      };
      ours = measure_playback(
          [] { return bench_support::process_cpu_seconds(); }, [&] { return property("time-pos"); },
          [&] {
            QCoreApplication::processEvents();
            int flag = 0;
            return mpv_get_property(handle, "eof-reached", MPV_FORMAT_FLAG, &flag) == 0 && flag;
          },
          [&] { return property("frame-drop-count") + property("decoder-frame-drop-count"); });
      // The clip's last frame as the view shows it, to look at.
      window->grabWindow().save(app::testing::screenshot_folder() +
                                "/vr360_bench_4k_last_frame.png");
    }
    if (!ours) return state.SkipWithError("the desktop view did not play the clip to its end");
    // The peer runs after the view is gone, so the two never share the processors.
    const auto peer = mpv_window_playback(*path);
    if (!peer) return state.SkipWithError("mpv did not play the clip in a window");
    state.counters["cores"] = ours->cores;
    state.counters["dropped"] = ours->dropped;
    state.counters["mpv_cores"] = peer->cores;
    state.counters["mpv_dropped"] = peer->dropped;
    state.counters["vs_mpv"] = ours->cores / peer->cores;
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
BENCHMARK(realtime_vs_mpv)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Qt Quick has OpenGL only on a display of its own: the xcb platform on an Xvfb server.
  auto server = test_support::XvfbServer::start("1920x1080x24");
  if (!server) {
    std::puts("vr360_player_bench: no Xvfb, nothing measured");
    return 0;
  }
  test_support::DisplayEnvironment display(*server);
  x_server = server.get();
  qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
