#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/app/frame_demand.h"
#include "engine/app/frame_wake.h"
#include "engine/input/input_plugin.h"
#include "engine/mesh/mesh.h"
#include "engine/render/camera.h"
#include "engine/render/offscreen.h"
#include "engine/render/render_plugin.h"
#include "engine/transform/transform.h"
#include "engine/window/frame_pacing.h"
#include "engine/window/glfw_backend.h"
#include "engine/window/window_plugin.h"
#include "platform/fake/fake_monitors.h"
#include "platform/linux/x11_capture.h"
#include "platform/linux/xrandr_monitors.h"
#include "shared/common_kox/data/cli_args.h"
#include "shared/test_support/captured_stdout.h"
#include "shared/test_support/eventually.h"
#include "shared/test_support/facility.h"
#include "shared/test_support/log_capture.h"
#include "shared/test_support/png_file.h"
#include "shared/test_support/scoped_facility.h"
#include "shared/test_support/xvfb_server.h"
#include "xr_stage/data/app_state.h"
#include "xr_stage/data/app_triggers.h"
#include "xr_stage/data/gpu_panel_material.h"
#include "xr_stage/data/video_renderer_info.h"
#include "xr_stage/gpu_capture/gpu_capture.h"
#include "xr_stage/gpu_capture/platform/gpu_capture_bridge.h"
#include "xr_stage/gpu_capture/platform/gpu_capture_worker.h"
#include "xr_stage/stage_plugins/rendering_window_manager/rendering_window_manager.h"

// Last: Xlib's macros would clash with the names above.
#include <X11/Xlib.h>

namespace xr_stage::gpu_capture {
namespace {

using namespace std::chrono_literals;
using data::GpuPanelMaterial;
using engine::assets::Assets;
using engine::assets::Handle;
using engine::render::Image;
using engine::transform::GlobalTransform;
using engine::transform::Transform;
using platform::BridgeRef;
using platform::CaptureFrame;
using platform::CaptureRequest;
using Bgra = std::array<std::uint8_t, 4>;

constexpr std::uint64_t kGoneId = 404;

// A source of our own: frames of the size set last, the left half one colour and the right half
// another, so a test sees where the pixels land; `padded` frames have no alpha, only padding.
class TestCapture : public ::platform::ScreenCapture {
 public:
  void set(std::uint32_t w, std::uint32_t h, Bgra left, Bgra right, bool padded = false) {
    {
      std::lock_guard lock(mutex_);
      width_ = w;
      height_ = h;
      left_ = left;
      right_ = right;
      padded_ = padded;
      ++version_;
    }
    changed_.notify_all();
  }
  // From now on a grab gives a frame only after `set`, as a monitor watched for damage does.
  void only_changes() {
    std::lock_guard lock(mutex_);
    only_changes_ = true;
  }
  int open_sessions() const { return open_sessions_.load(); }
  // Whether a grab has taken the picture set last.
  bool grabbed_last() {
    std::lock_guard lock(mutex_);
    return grabbed_ == version_;
  }

  tl::expected<std::unique_ptr<::platform::CaptureSession>, ::platform::Error> open(
      const ::platform::CaptureSource& source) override {
    if (source.id == kGoneId) {
      return tl::unexpected(::platform::Error{::platform::ErrorKind::NotFound, "gone"});
    }
    return std::make_unique<Session>(*this);
  }

 private:
  class Session : public ::platform::CaptureSession {
   public:
    explicit Session(TestCapture& owner) : owner_(owner) { ++owner_.open_sessions_; }
    ~Session() override { --owner_.open_sessions_; }
    tl::expected<void, ::platform::Error> grab(::platform::CaptureFrame& frame,
                                               std::chrono::milliseconds timeout) override {
      std::this_thread::sleep_for(2ms);
      std::unique_lock lock(owner_.mutex_);
      if (owner_.only_changes_ &&
          !owner_.changed_.wait_for(lock, timeout, [&] { return owner_.version_ != seen_; })) {
        return tl::unexpected(::platform::Error{::platform::ErrorKind::Timeout, "no change"});
      }
      seen_ = owner_.grabbed_ = owner_.version_;
      frame.width = owner_.width_;
      frame.height = owner_.height_;
      frame.stride = frame.width * 4;
      frame.padded = owner_.padded_;
      frame.pixels.resize(std::size_t{frame.stride} * frame.height);
      for (std::uint32_t y = 0; y < frame.height; ++y) {
        for (std::uint32_t x = 0; x < frame.width; ++x) {
          const Bgra& c = x < frame.width / 2 ? owner_.left_ : owner_.right_;
          std::copy(c.begin(), c.end(), frame.pixels.begin() + y * frame.stride + x * 4);
        }
      }
      ++frame.sequence;
      return {};
    }

   private:
    TestCapture& owner_;
    std::uint64_t seen_ = 0;
  };

  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t version_ = 0, grabbed_ = 0;
  bool only_changes_ = false;
  bool padded_ = false;
  std::uint32_t width_ = 64, height_ = 32;
  Bgra left_{0, 0, 255, 255}, right_{255, 0, 0, 255};
  std::atomic<int> open_sessions_{0};
};

CaptureRequest request_for(std::uint64_t id) {
  CaptureRequest r;
  r.target = ::platform::CaptureSource{::platform::CaptureSource::Kind::Monitor, id, true};
  return r;
}

// The file descriptors the process holds open.
std::size_t open_fd_count() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    ++n;
  return n;
}

// ---- without a GPU ----

TEST(GpuPanelParams, radius_and_aspect_follow_the_panel) {
  struct Case {
    float w, h;
    std::optional<float> radius;
    float want_radius, want_aspect;
  };
  const Case cases[] = {
      {16, 9, std::nullopt, 0.015f, 16.0f / 9.0f},  // no radius of its own
      {2, 1, 0.3f, 0.3f, 2.0f},
      {2, 1, -1.0f, 0.0f, 2.0f},           // not above 0: square
      {2, 1, std::nanf(""), 0.0f, 2.0f},   // not a number: square
      {2, 0, std::nullopt, 0.015f, 1.0f},  // no height: aspect 1
  };
  for (const auto& c : cases) {
    const auto p = data::panel_params(c.w, c.h, c.radius);
    EXPECT_FLOAT_EQ(p.corner_radius, c.want_radius) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(p.aspect, c.want_aspect) << c.w << "x" << c.h;
    EXPECT_EQ(p._pad[0], 0.0f);
    EXPECT_EQ(p._pad[1], 0.0f);
  }
}

TEST(GpuCaptureWorker, a_failed_gpu_set_up_ends_waiting_and_later_workers_with_an_error) {
  test_support::LogCapture logs;
  platform::GpuCaptureBridgeCell cell;
  auto source = std::make_shared<TestCapture>();
  auto [tx, rx] = common_kox::make_channel<CaptureFrame>(2);
  auto waiting = platform::spawn_capture_worker(request_for(1), std::move(tx), source, cell);
  ASSERT_TRUE(test_support::eventually([&] { return cell.waiting() == 1; }));
  int made = 0;
  const auto fails = [&]() -> ::platform::Result<std::shared_ptr<platform::GpuCaptureBridge>> {
    ++made;
    return ::platform::fail(::platform::ErrorKind::Failed, "no shared memory here");
  };
  EXPECT_EQ(cell.setup(fails).error().text, "no shared memory here");
  EXPECT_TRUE(test_support::eventually([&] { return !waiting.running(); }));
  // Latched: never tried again, and a worker started now ends at once.
  EXPECT_EQ(cell.setup(fails).error().text, platform::kSetupPreviouslyFailed);
  EXPECT_EQ(made, 1);
  auto [tx2, rx2] = common_kox::make_channel<CaptureFrame>(2);
  auto later = spawn_capture_worker(request_for(1), std::move(tx2), source, cell);
  EXPECT_TRUE(test_support::eventually([&] { return !later.running(); }));
  EXPECT_EQ(cell.waiting(), 0u);
  const std::string error =
      "error|GPU capture thread exited with error: init channel closed before GPU device was ready";
  EXPECT_EQ(logs.count("xr_stage::gpu_capture::platform", error), 2u);
  EXPECT_EQ(logs.count("xr_stage::gpu_capture::platform",
                       "error|GPU capture setup failed permanently: no shared memory here"),
            1u);
}

TEST(GpuCaptureBridgeCell, every_waiter_is_answered_even_when_it_registers_during_the_set_up) {
  for (int round = 0; round < 20; ++round) {
    platform::GpuCaptureBridgeCell cell;
    constexpr int kThreads = 4, kEach = 25;
    std::vector<common_kox::Receiver<platform::BridgeRef>> receivers(kThreads * kEach);
    std::vector<common_kox::Sender<platform::BridgeRef>> senders;
    for (auto& r : receivers) {
      auto [tx, rx] = common_kox::make_channel<platform::BridgeRef>(1);
      r = std::move(rx);
      senders.push_back(std::move(tx));
    }
    {
      std::vector<std::jthread> threads;
      for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
          for (int i = 0; i < kEach; ++i) cell.subscribe(std::move(senders[t * kEach + i]));
        });
      }
      ASSERT_TRUE(cell.setup([] { return std::make_shared<platform::GpuCaptureBridge>(); }));
    }
    for (const auto& r : receivers) {
      const auto got = r.receive_for(1s);
      ASSERT_TRUE(got && *got) << "round " << round;
      EXPECT_EQ(*got, cell.bridge());
    }
    EXPECT_EQ(cell.waiting(), 0u);
  }
}

TEST(GpuCaptureWorker, dropping_its_stream_ends_a_waiting_worker_at_once) {
  platform::GpuCaptureBridgeCell cell;  // never set up: the worker waits
  auto source = std::make_shared<TestCapture>();
  const auto before = platform::running_capture_workers();
  for (int i = 0; i < 5; ++i) {
    auto [tx, rx] = common_kox::make_channel<CaptureFrame>(2);
    GpuCaptureStream stream(
        std::move(rx), platform::spawn_capture_worker(request_for(1), std::move(tx), source, cell));
    EXPECT_TRUE(stream.worker_running());
  }
  // Each stream joined its thread when it went: no thread is left per reopened panel.
  EXPECT_EQ(platform::running_capture_workers(), before);
}

// The worker copies a frame into a slot while it grabs the next one: a slot whose copy is still
// pending, like one the renderer shows, is never handed out for writing again.
TEST(SharedCaptureTexture, a_slot_being_copied_into_or_shown_is_not_written) {
  platform::SharedCaptureTexture texture(nullptr, 4, 4);
  const auto copying = texture.begin_write();
  const auto shown = texture.begin_write();
  ASSERT_TRUE(copying && shown);
  ASSERT_NE(*copying, *shown);
  texture.finish_write(*shown);
  ASSERT_EQ(texture.take_newest(), shown);
  const auto next = texture.begin_write();
  ASSERT_TRUE(next);
  EXPECT_NE(*next, *copying);
  EXPECT_NE(*next, *shown);
  EXPECT_EQ(texture.begin_write(), std::nullopt);  // the frame after that is dropped
  // A finished frame the renderer has not taken is the one overwritten; the pending one still not.
  texture.finish_write(*next);
  EXPECT_EQ(texture.begin_write(), next);
  texture.finish_write(*next);
  texture.finish_write(*copying);
  EXPECT_EQ(texture.take_newest(), copying);
  texture.release(*shown);
  EXPECT_EQ(texture.begin_write(), shown);
}

// ---- on the GPU (lavapipe, validation on) ----

// A change that comes while the renderer holds every slot is not dropped: the worker keeps it
// and hands it over once a slot comes back, though the source changes no more.
TEST(GpuCaptureWorker, a_change_while_every_slot_is_held_is_announced_once_one_comes_back) {
  if (!engine::render::vulkan_device_available()) ORVELXR_FACILITY_SKIP() << "no Vulkan device";
  engine::render::GpuSettings settings;
  settings.validation = true;
  auto gpu = engine::render::Gpu::create(settings);
  ASSERT_TRUE(gpu);
  platform::GpuCaptureBridgeCell cell;
  ASSERT_TRUE(platform::setup_gpu_capture(cell, **gpu));
  auto source = std::make_shared<TestCapture>();
  source->only_changes();
  source->set(64, 32, {1, 0, 0, 255}, {1, 0, 0, 255});
  auto [tx, rx] = common_kox::make_channel<CaptureFrame>(2);
  GpuCaptureStream stream(
      std::move(rx), platform::spawn_capture_worker(request_for(1), std::move(tx), source, cell));
  std::shared_ptr<platform::SharedCaptureTexture> texture;
  std::vector<std::size_t> held;
  for (std::uint8_t change = 2; held.size() < platform::SharedCaptureTexture::slot_count;
       ++change) {
    const auto frame = stream.frames().receive_for(10s);
    ASSERT_TRUE(frame) << "frame " << int(change);
    texture = frame->texture;
    if (auto slot = texture->take_newest()) held.push_back(*slot);
    if (held.size() < platform::SharedCaptureTexture::slot_count)
      source->set(64, 32, {change, 0, 0, 255}, {change, 0, 0, 255});
  }
  source->set(64, 32, {0, 9, 0, 255}, {0, 9, 0, 255});  // the last change: no slot is free
  ASSERT_TRUE(test_support::eventually([&] { return source->grabbed_last(); }));
  texture->release(held.front());
  const auto kept = stream.frames().receive_for(10s);
  ASSERT_TRUE(kept) << "the change made while every slot was held was dropped";
  EXPECT_TRUE(kept->texture->take_newest());
  EXPECT_TRUE(platform::capture_device_validation_messages().empty());
}

// An Xvfb of the test's own, made the process's display, with one plain red 64 x 36 window at
// (100, 80) named "red window"; the desktop around it is Xvfb's grey weave.
struct RedWindowDesktop {
  std::unique_ptr<test_support::XvfbServer> server = test_support::XvfbServer::start();
  std::optional<test_support::DisplayEnvironment> on_server;
  ::Display* x = nullptr;
  ::Window red = 0;

  RedWindowDesktop() {
    if (!server) return;
    on_server.emplace(*server);
    x = XOpenDisplay(nullptr);
    if (!x) return;
    red = XCreateSimpleWindow(x, DefaultRootWindow(x), 100, 80, 64, 36, 0, 0, 0xFF0000);
    XStoreName(x, red, "red window");
    XMapWindow(x, red);
    XSync(x, False);
  }
  ~RedWindowDesktop() {
    if (x) XCloseDisplay(x);
  }
  bool ready() const { return red != 0; }
};

constexpr std::uint32_t kSize = 160;

class GpuCaptureRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!engine::render::vulkan_device_available()) ORVELXR_FACILITY_SKIP() << "no Vulkan device";
    engine::render::GpuSettings settings;
    settings.validation = true;
    app.add_plugins(engine::transform::TransformPlugin{}, engine::render::RenderPlugin{settings},
                    data::GpuPanelMaterialPlugin{}, GpuCapturePlugin{});
    ASSERT_TRUE(app.world().has_resource<engine::render::RenderDevice>());
    renderer = app.world().resource<engine::render::RenderDevice>().renderer;
    app.world().insert_resource(GpuCaptureSource{source});
    target = engine::render::add_target_image(app, kSize, kSize);
    engine::render::Camera cam;
    cam.clear_color = engine::render::ClearColorConfig::custom(engine::render::Color::black());
    cam.target = engine::render::RenderTarget::image(target);
    engine::render::PerspectiveProjection p;
    p.fov = 1.2f;
    projection = engine::render::Projection::perspective(p);
    app.world().spawn(cam, engine::render::Camera3d{}, projection, camera, GlobalTransform{});
  }
  void TearDown() override {
    if (!renderer) return;
    app.world().resource_mut<GpuCaptureRegistry>().stop_all();
    for (int i = 0; i < 4; ++i) app.update();  // the imports go once the GPU is done with them
    for (const auto& m : renderer->gpu().validation_messages()) ADD_FAILURE() << m;
    // The workers' devices validate too.
    for (const auto& m : platform::capture_device_validation_messages()) ADD_FAILURE() << m;
  }

  // A 4 x 2 panel at the origin with a placeholder image, handed to capture with `request`.
  void open_panel(float corner_radius, CaptureRequest request = request_for(1)) {
    auto& world = app.world();
    image = world.resource_mut<Assets<Image>>().add(
        Image::filled(1, 1, engine::render::Color::rgba(0, 1, 0)));
    data::GpuPanelMaterial m;
    m.params = data::panel_params(4, 2, corner_radius);
    m.texture = image;
    material = world.resource_mut<Assets<data::GpuPanelMaterial>>().add(m);
    auto mesh = world.resource_mut<Assets<engine::mesh::Mesh>>().add(engine::mesh::rectangle(4, 2));
    panel = world.spawn(engine::mesh::Mesh3d{mesh},
                        engine::render::MeshMaterial3d<data::GpuPanelMaterial>{material},
                        Transform{}, GlobalTransform{});
    ASSERT_TRUE(start_gpu_capture(world, std::move(request), image, material));
  }
  // A panel of the first monitor of `server`, captured without the cursor.
  void open_monitor_panel(const test_support::XvfbServer& server) {
    auto monitors = ::platform::xrandr::make_monitor_facility(server.display())->monitors();
    ASSERT_TRUE(monitors && !monitors->empty());
    app.world().insert_resource(GpuCaptureSource{::platform::x11::make_screen_capture()});
    platform::CaptureRequest request = request_for(monitors->front().id);
    request.show_cursor = false;
    open_panel(0.0f, request);
  }
  glm::vec2 pixel_of(glm::vec3 world) {
    return *engine::render::world_to_viewport(projection, camera.compute_matrix(), glm::vec2(kSize),
                                              world);
  }
  // The drawn colour at a world point, as RGBA.
  std::array<std::uint8_t, 4> shown_at(glm::vec3 world) {
    const auto img = engine::render::read_image(app, target);
    if (!img) return {1, 2, 3, 4};
    const auto p = pixel_of(world);
    return img->pixel(static_cast<std::uint32_t>(p.x), static_cast<std::uint32_t>(p.y));
  }
  // Runs frames until the point shows `rgba`.
  bool shows(glm::vec3 world, std::array<std::uint8_t, 4> rgba) {
    for (int i = 0; i < 400; ++i) {
      engine::render::update_until_drawn(app);
      if (shown_at(world) == rgba) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }
  // What the camera sees, saved in the build's screenshots folder (beside the tests folder).
  void save_screenshot(const std::string& name) {
    const auto img = engine::render::read_image(app, target);
    ASSERT_TRUE(img);
    const auto folder =
        std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "screenshots";
    EXPECT_TRUE(test_support::save_png(folder / name, img->width, img->height, img->data));
  }
  std::size_t material_modifications() {
    std::size_t n = 0;
    if (const auto* events =
            app.world().messages<engine::assets::AssetEvent<data::GpuPanelMaterial>>()) {
      for (const auto& e : events->read(material_events)) {
        n += e.kind == engine::assets::AssetEvent<data::GpuPanelMaterial>::Kind::Modified &&
             e.id == material.id();
      }
    }
    return n;
  }

  engine::app::App app;
  std::shared_ptr<engine::render::Renderer> renderer;
  std::shared_ptr<TestCapture> source = std::make_shared<TestCapture>();
  Handle<Image> target, image;
  Handle<data::GpuPanelMaterial> material;
  engine::ecs::Entity panel = engine::ecs::Entity::placeholder();
  engine::render::Projection projection;
  Transform camera = Transform::from_xyz(0, 0, 5);
  engine::ecs::MessageCursor<engine::assets::AssetEvent<data::GpuPanelMaterial>> material_events;
};

constexpr std::array<std::uint8_t, 4> kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255},
    kBlack{0, 0, 0, 255}, kGreen{0, 255, 0, 255}, kWhite{255, 255, 255, 255};

TEST_F(GpuCaptureRenderTest, the_sources_pixels_show_at_the_panels_place_with_rounded_corners) {
  source->set(64, 32, {0, 0, 255, 255}, {255, 0, 0, 255});  // BGRA: red | blue
  open_panel(0.4f);
  EXPECT_TRUE(shows({-1, 0, 0}, kRed));
  EXPECT_EQ(shown_at({1, 0, 0}), kBlue);
  EXPECT_EQ(shown_at({-1.5f, 0.6f, 0}), kRed);
  // Beyond the panel, and in its cut corner, the background.
  EXPECT_EQ(shown_at({-2.6f, 0, 0}), kBlack);
  EXPECT_EQ(shown_at({-1.97f, 0.97f, 0}), kBlack);
  EXPECT_EQ(shown_at({1.97f, -0.97f, 0}), kBlack);
  // Later frames reach the panel through the same import.
  source->set(64, 32, {255, 255, 255, 255}, {0, 255, 0, 255});
  EXPECT_TRUE(shows({-1, 0, 0}, kWhite));
  EXPECT_EQ(shown_at({1, 0, 0}), kGreen);
}

// Frames whose fourth byte is padding (here 0) show opaque; frames with alpha of their own after
// them reach the panel as before, through a texture of their own.
TEST_F(GpuCaptureRenderTest, padding_shows_opaque_and_frames_with_alpha_after_it_show_theirs) {
  source->set(64, 32, {0, 0, 255, 0}, {255, 0, 0, 0}, true);
  open_panel(0.0f);
  EXPECT_TRUE(shows({-1, 0, 0}, kRed));
  EXPECT_EQ(shown_at({1, 0, 0}), kBlue);
  source->set(64, 32, {0, 255, 0, 255}, {255, 255, 255, 255});
  EXPECT_TRUE(shows({-1, 0, 0}, kGreen));
  EXPECT_EQ(shown_at({1, 0, 0}), kWhite);
}

// Under the loop that draws on demand, with nothing else moving (a still head): every change of
// the source reaches the panel, also while the renderer still holds the slots of the frames
// before it, and a frame that shows nothing new still hands those slots back.
TEST_F(GpuCaptureRenderTest, each_change_reaches_the_panel_when_only_its_capture_wakes_the_loop) {
  engine::window::FramePacingPlugin pacing;
  pacing.longest_idle = std::chrono::hours(1);  // no idle frame to make up for a missed wake
  app.add_plugins(std::move(pacing));
  source->only_changes();
  open_panel(0.0f);
  std::atomic<std::uint32_t> shown{0};  // the panel's middle as the loop last drew it, RGBA
  std::atomic<bool> stop{false};
  app.add_systems(engine::app::Update, [&](engine::ecs::World& w) {
    if (stop) w.write_message(engine::app::AppExit::success());
  });
  app.add_systems(engine::render::Render, engine::app::system([&](engine::ecs::World&) {
                                            const auto p = shown_at({0, 0, 0});
                                            shown = p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3];
                                          }).after("render"));
  const engine::app::FrameWake wake = app.world().resource<engine::app::FrameWake>();
  std::jthread loop([&] { app.run(); });
  for (int i = 0; i < 10; ++i) {
    const auto level = static_cast<std::uint8_t>(i * 25);
    const Bgra colour{level, static_cast<std::uint8_t>(255 - level), 128, 255};
    source->set(64, 32, colour, colour);
    const std::uint32_t want = 128u << 24 | (255u - level) << 16 | level << 8 | 255u;
    EXPECT_TRUE(test_support::eventually([&] { return shown == want; }, 10s))
        << "change " << i << " shows " << std::hex << shown.load();
  }
  stop = true;
  wake.notify();
  loop.join();
}

TEST_F(GpuCaptureRenderTest, a_monitor_panel_opened_by_the_window_manager_shows_its_capture) {
  app.world().insert_resource(data::AppState{});
  app.add_plugins(stage_plugins::rendering_window_manager::RenderingWindowManagerPlugin{
      common_kox::data::CliArgs{}});
  source->set(64, 36, {255, 0, 0, 255}, {255, 0, 0, 255});
  // The panel's monitor must be listed for its capture to have a target.
  test_support::ScopedFacility scope{
      ::platform::set_monitor_facility,
      std::make_shared<::platform::FakeMonitorFacility>(std::vector{
          ::platform::MonitorInfo{.id = 1, .device_name = "HDMI-1", .rect = {0, 0, 1920, 1080}}})};
  common_kox::data::RenderingWindow screen;
  screen.id = 1;
  screen.width = 1920;
  screen.height = 1080;
  ::test_support::capture_stdout();
  app.world().trigger(data::ActivateMonitorTrigger{{screen}});
  ::test_support::captured_stdout();
  app.update();
  std::optional<glm::vec3> centre;
  for (auto [e, t, info] : app.world().query<const Transform, const data::VideoRendererInfo>()) {
    centre = t.translation;
    EXPECT_TRUE(app.world().has<engine::render::MeshMaterial3d<data::GpuPanelMaterial>>(e));
  }
  ASSERT_TRUE(centre);
  for (auto [e, t] :
       app.world().query<const Transform, engine::ecs::With<engine::render::Camera3d>>())
    camera = t;
  EXPECT_TRUE(shows(*centre, kBlue));
  EXPECT_EQ(app.world().resource<GpuCaptureRegistry>().size(), 1u);
}

TEST_F(GpuCaptureRenderTest, a_monitor_of_an_x_server_reaches_the_panel) {
  if (!test_support::XvfbServer::installed()) ORVELXR_FACILITY_SKIP() << "no Xvfb";
  auto server = test_support::XvfbServer::start("1920x1080x24", {"-wr"});  // a white root window
  ASSERT_TRUE(server);
  test_support::DisplayEnvironment on_server(*server);
  ASSERT_NO_FATAL_FAILURE(open_monitor_panel(*server));
  auto& world = app.world();
  EXPECT_TRUE(shows({-1, 0.5f, 0}, kWhite));
  EXPECT_EQ(shown_at({-2.6f, 0, 0}), kBlack);
  world.resource_mut<GpuCaptureRegistry>().stop_all();
  app.update();  // the worker lets go of the server before it goes
}

// The capture follows the monitor's changes: squares drawn on it one after another reach the
// panel, and each new frame, which brings only what changed, keeps the squares before it.
TEST_F(GpuCaptureRenderTest, a_changed_pixel_on_a_captured_monitor_reaches_its_panel) {
  if (!test_support::XvfbServer::installed()) ORVELXR_FACILITY_SKIP() << "no Xvfb";
  auto server = test_support::XvfbServer::start("1920x1080x24", {"-wr"});  // a white root window
  ASSERT_TRUE(server);
  test_support::DisplayEnvironment on_server(*server);
  ASSERT_NO_FATAL_FAILURE(open_monitor_panel(*server));
  ASSERT_TRUE(shows({-1, 0.5f, 0}, kWhite));
  ::Display* x = XOpenDisplay(nullptr);
  ASSERT_TRUE(x);
  GC gc = XCreateGC(x, DefaultRootWindow(x), 0, nullptr);
  XSetForeground(x, gc, 0xFF0000);
  // Panel points and the monitor pixels they show (the 4 x 2 panel spans the 1920 x 1080 screen).
  const std::array<std::pair<glm::vec3, glm::ivec2>, 5> squares{{{{-1, 0.5f, 0}, {480, 270}},
                                                                 {{1, 0.5f, 0}, {1440, 270}},
                                                                 {{-1, -0.5f, 0}, {480, 810}},
                                                                 {{1, -0.5f, 0}, {1440, 810}},
                                                                 {{0, 0, 0}, {960, 540}}}};
  for (const auto& [point, pixel] : squares) {
    XFillRectangle(x, DefaultRootWindow(x), gc, pixel.x - 40, pixel.y - 40, 80, 80);
    XSync(x, False);
    EXPECT_TRUE(shows(point, kRed));
  }
  for (const auto& [point, pixel] : squares) EXPECT_EQ(shown_at(point), kRed);
  EXPECT_EQ(shown_at({-1.5f, 0, 0}), kWhite);
  save_screenshot("capture_monitor_squares.png");
  XFreeGC(x, gc);
  XCloseDisplay(x);
  app.world().resource_mut<GpuCaptureRegistry>().stop_all();
  app.update();  // the worker lets go of the server before it goes
}

TEST_F(GpuCaptureRenderTest, a_picked_window_of_an_x_server_reaches_its_panel) {
  if (!test_support::XvfbServer::installed()) ORVELXR_FACILITY_SKIP() << "no Xvfb";
  RedWindowDesktop desktop;
  ASSERT_TRUE(desktop.ready());
  const ::Window red = desktop.red;
  app.world().insert_resource(GpuCaptureSource{::platform::x11::make_screen_capture()});
  app.world().insert_resource(data::AppState{});
  app.add_plugins(stage_plugins::rendering_window_manager::RenderingWindowManagerPlugin{
      common_kox::data::CliArgs{}});
  common_kox::data::RenderingWindow picked;
  picked.id = static_cast<std::uint32_t>(red);
  picked.name = "red window";
  picked.width = 64;
  picked.height = 36;
  picked.window_type = common_kox::data::rendering_window_type::PickedTarget{true};
  ::test_support::capture_stdout();
  app.world().trigger(data::ActivateMonitorTrigger{{picked}});
  const std::string out = ::test_support::captured_stdout();
  EXPECT_NE(out.find("Output frame size: 64 x 36, Rendering frame size: 64 x 36\n"),
            std::string::npos)
      << out;
  app.update();
  std::optional<glm::vec3> centre;
  for (auto [e, t, info] : app.world().query<const Transform, const data::VideoRendererInfo>()) {
    centre = t.translation;
  }
  ASSERT_TRUE(centre);
  for (auto [e, t] :
       app.world().query<const Transform, engine::ecs::With<engine::render::Camera3d>>())
    camera = t;
  EXPECT_TRUE(shows(*centre, kRed));
  app.world().resource_mut<GpuCaptureRegistry>().stop_all();
  app.update();  // the worker lets go of the server before it goes
}

TEST_F(GpuCaptureRenderTest,
       a_captured_x_window_that_closes_ends_its_capture_and_leaves_the_placeholder) {
  if (!test_support::XvfbServer::installed()) ORVELXR_FACILITY_SKIP() << "no Xvfb";
  RedWindowDesktop desktop;
  ASSERT_TRUE(desktop.ready());
  const ::Window red = desktop.red;
  test_support::LogCapture logs;
  app.world().insert_resource(GpuCaptureSource{::platform::x11::make_screen_capture()});
  CaptureRequest request;
  request.target = ::platform::CaptureSource{::platform::CaptureSource::Kind::Window, red, false};
  open_panel(0.0f, request);
  ASSERT_TRUE(shows({0, 0, 0}, kRed));
  save_screenshot("capture_window_live.png");
  XDestroyWindow(desktop.x, red);
  XSync(desktop.x, False);
  // Not the last frame, frozen as if live: the panel's own image again.
  EXPECT_TRUE(shows({0, 0, 0}, kGreen));
  save_screenshot("capture_window_closed.png");
  const auto* stream = app.world().resource<GpuCaptureRegistry>().entries().front().stream.get();
  EXPECT_FALSE(stream->worker_running());
  EXPECT_EQ(logs.count("xr_stage::gpu_capture::platform",
                       fmt::format("info|GPU capture stream ended: window {} was closed", red)),
            1u);
}

TEST_F(GpuCaptureRenderTest,
       a_size_change_imports_once_and_refreshes_the_material_two_frames_later) {
  source->set(64, 32, {0, 0, 255, 255}, {0, 0, 255, 255});
  open_panel(0.0f);
  ASSERT_TRUE(shows({0, 0, 0}, kRed));
  for (int i = 0; i < 3; ++i) app.update();  // the first import's refresh is not counted
  material_modifications();
  source->set(80, 40, {255, 0, 0, 255}, {255, 0, 0, 255});
  // Frame by frame: the new texture is stored in one frame, its material is modified two
  // frames later, and only once.
  int stored_at = -1, modified_at = -1, modified = 0, stored = 0;
  for (int frame = 0; frame < 300 && (modified_at < 0 || frame < modified_at + 20); ++frame) {
    app.update();
    if (!app.world().resource<GpuCaptureFreshFrameIds>().ids.empty()) {
      ++stored;
      if (stored_at < 0) stored_at = frame;
    }
    const auto n = material_modifications();
    modified += static_cast<int>(n);
    if (n && modified_at < 0) modified_at = frame;
    std::this_thread::sleep_for(2ms);
  }
  EXPECT_EQ(stored, 1);
  EXPECT_EQ(modified, 1);
  ASSERT_GE(stored_at, 0);
  EXPECT_EQ(modified_at, stored_at + 2);
  EXPECT_TRUE(shows({0, 0, 0}, kBlue));
}

TEST_F(GpuCaptureRenderTest, a_failed_import_is_tried_again_each_frame_and_said_once) {
  test_support::LogCapture logs;
  source->set(64, 32, {0, 0, 255, 255}, {0, 0, 255, 255});
  open_panel(0.0f);
  app.update();  // hands the worker its device; its first frame follows
  const auto& entries = app.world().resource<GpuCaptureRegistry>().entries();
  ASSERT_EQ(entries.size(), 1u);
  const auto* stream = entries.front().stream.get();
  ASSERT_NE(stream, nullptr);
  ASSERT_TRUE(test_support::eventually([&] { return stream->frames().len() > 0; }));
  // No file descriptor is left to share the frame's memory with: the import fails.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit tight = saved;
  // New descriptors take the lowest free number, which the limit then forbids.
  const int lowest_free = dup(STDIN_FILENO);
  ASSERT_GE(lowest_free, 0);
  close(lowest_free);
  tight.rlim_cur = static_cast<rlim_t>(lowest_free);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  const auto failures = [&] {
    std::size_t n = 0;
    for (const auto& line : logs.of("xr_stage::gpu_capture::platform")) {
      n += line.rfind("error|texture_from_shared_memory: ", 0) == 0;
    }
    return n;
  };
  for (int i = 0; i < 10; ++i) app.update();
  const bool placeholder = shown_at({0, 0, 0}) == kGreen;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  // The log is read with descriptors to spare: the sanitizer build's type checks open a pipe.
  EXPECT_EQ(failures(), 1u);  // tried every frame, said once
  EXPECT_TRUE(placeholder);
  // With descriptors to spare again, a later frame imports the same texture.
  EXPECT_TRUE(shows({0, 0, 0}, kRed));
  EXPECT_EQ(failures(), 1u);
}

TEST_F(GpuCaptureRenderTest, closing_panels_ends_their_threads_and_sessions) {
  const auto before = platform::running_capture_workers();
  std::optional<std::size_t> fds_after_first;
  for (int i = 0; i < 3; ++i) {
    open_panel(0.0f);
    ASSERT_TRUE(shows({-1, 0, 0}, kRed));
    EXPECT_EQ(source->open_sessions(), 1);
    app.world().resource_mut<GpuCaptureRegistry>().remove_for_image(image.id());
    app.world().despawn(panel);
    app.update();  // the render side lets go of it at the next extraction
    EXPECT_EQ(platform::running_capture_workers(), before);
    EXPECT_EQ(source->open_sessions(), 0);
    for (int f = 0; f < 4; ++f) app.update();  // imports are freed once the GPU is done
    // The memory's file descriptors are closed once, by their owner: none pile up.
    if (!fds_after_first)
      fds_after_first = open_fd_count();
    else
      EXPECT_LE(open_fd_count(), *fds_after_first);
  }
}

TEST_F(GpuCaptureRenderTest, a_source_that_is_gone_ends_its_worker_and_the_placeholder_stays) {
  test_support::LogCapture logs;
  open_panel(0.0f, request_for(kGoneId));
  auto& world = app.world();
  platform::CaptureRequest
      none;  // a monitor that was not found: nothing is captured, no other screen
  ASSERT_TRUE(start_gpu_capture(world, none, image, material));
  ASSERT_TRUE(engine::render::update_until_drawn(app));
  for (const auto& e : world.resource<GpuCaptureRegistry>().entries()) {
    const auto* stream = e.stream.get();
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(test_support::eventually([&] { return !stream->worker_running(); }));
  }
  engine::render::update_until_drawn(app);
  EXPECT_EQ(shown_at({0, 0, 0}), kGreen);
  EXPECT_EQ(
      logs.count("xr_stage::gpu_capture::platform",
                 "error|GPU capture thread exited with error: the capture target was not found"),
      1u);
  EXPECT_EQ(source->open_sessions(), 0);
}

// A captured window whose picture changes in a narrow bar at a time, on a panel in a window of
// the renderer: each frame draws the window again only around the bars that changed since its
// image was last drawn, and every image presented still shows every bar drawn so far.
TEST(GpuCaptureWindowRendering, a_change_in_part_of_a_capture_redraws_only_that_part) {
  if (!engine::render::vulkan_device_available()) ORVELXR_FACILITY_SKIP() << "no Vulkan device";
  if (!test_support::XvfbServer::installed()) ORVELXR_FACILITY_SKIP() << "no Xvfb";
  RedWindowDesktop desktop;
  ASSERT_TRUE(desktop.ready());
  auto backend = engine::window::GlfwWindowBackend::create();
  ASSERT_TRUE(backend) << backend.error().text;
  engine::window::WindowPlugin windows;
  std::shared_ptr<engine::window::WindowBackend> shared = *backend;
  windows.backend = [shared] { return shared; };
  windows.primary_window = engine::window::Window{};
  windows.primary_window->resolution = engine::window::WindowResolution(320.0f, 240.0f);
  windows.exit_condition = engine::window::ExitCondition::DontExit;
  engine::render::GpuSettings settings;
  settings.validation = true;
  engine::app::App app;
  app.add_plugins(engine::input::InputPlugin{}, std::move(windows),
                  engine::transform::TransformPlugin{}, engine::render::RenderPlugin{settings},
                  data::GpuPanelMaterialPlugin{}, GpuCapturePlugin{});
  auto renderer = app.world().resource<engine::render::RenderDevice>().renderer;
  ASSERT_TRUE(renderer->gpu().has_swapchain());
  // Frames on demand: drawn whole only when asked, as under the frame loop.
  app.world().insert_resource(engine::app::FrameDemand{});
  auto& world = app.world();
  world.insert_resource(GpuCaptureSource{::platform::x11::make_screen_capture()});
  // A 4 x 2 panel in a view 4 high: 240 x 120 pixels in the middle of the window.
  const auto image = world.resource_mut<Assets<Image>>().add(
      Image::filled(1, 1, engine::render::Color::rgba(0, 1, 0)));
  data::GpuPanelMaterial m;
  m.params = data::panel_params(4, 2, 0.0f);
  m.texture = image;
  const auto material = world.resource_mut<Assets<data::GpuPanelMaterial>>().add(m);
  world.spawn(engine::mesh::Mesh3d{world.resource_mut<Assets<engine::mesh::Mesh>>().add(
                  engine::mesh::rectangle(4, 2))},
              engine::render::MeshMaterial3d<data::GpuPanelMaterial>{material}, Transform{},
              GlobalTransform{});
  engine::render::Camera cam;
  cam.clear_color = engine::render::ClearColorConfig::custom(engine::render::Color::black());
  world.spawn(cam, engine::render::Camera3d{},
              engine::render::Projection::orthographic({.pixel_scale = false, .fixed_height = 4}),
              Transform::from_xyz(0, 0, 5), GlobalTransform{});
  CaptureRequest request;
  request.target =
      ::platform::CaptureSource{::platform::CaptureSource::Kind::Window, desktop.red, false};
  ASSERT_TRUE(start_gpu_capture(world, request, image, material));
  const auto win = std::get<0>(
      *world.query<const engine::window::Window, engine::ecs::With<engine::window::PrimaryWindow>>()
           .single());

  constexpr std::uint64_t kWhole = 320 * 240;
  std::vector<std::uint64_t> drawn;  // pixels of each frame drawn since the last look
  const auto frame = [&] {
    app.world().resource_mut<engine::app::FrameDemand>() = engine::app::FrameDemand{};
    const auto before = renderer->frame_count();
    app.update();
    if (renderer->frame_count() != before)
      drawn.push_back(renderer->last_frame_timings().window_pixels);
  };
  // Runs frames until the window shows every colour at its column of the middle row.
  const auto shows = [&](const std::vector<std::pair<int, std::array<std::uint8_t, 4>>>& want) {
    for (int i = 0; i < 400; ++i) {
      frame();
      const auto shot = renderer->read_window(win);
      if (shot && std::all_of(want.begin(), want.end(), [&](const auto& w) {
            return shot->pixel(static_cast<std::uint32_t>(w.first), 120) == w.second;
          })) {
        return true;
      }
      std::this_thread::sleep_for(5ms);
    }
    return false;
  };
  // A texel column of the red window at the window pixel of its middle.
  const auto column = [](int texel) { return 40 + static_cast<int>((texel + 3.5) * 240 / 64); };
  std::vector<std::pair<int, std::array<std::uint8_t, 4>>> want{
      {column(10), kRed}, {column(26), kRed}, {column(42), kRed}};
  ASSERT_TRUE(shows(want));
  // Bars six texels wide across the red window, one at a time, more than there are images.
  GC gc = XCreateGC(desktop.x, desktop.red, 0, nullptr);
  const std::pair<int, unsigned long> bars[] = {{4, 0x0000FF},  {20, 0x00FF00}, {36, 0x0000FF},
                                                {52, 0x00FF00}, {4, 0x00FF00},  {36, 0x00FF00}};
  for (const auto& [x, pixel] : bars) {
    drawn.clear();
    XSetForeground(desktop.x, gc, pixel);
    XFillRectangle(desktop.x, desktop.red, gc, x, 0, 6, 36);
    XSync(desktop.x, False);
    std::erase_if(want, [&, x = x](const auto& w) { return w.first == column(x); });
    want.emplace_back(column(x), pixel == 0x0000FF ? kBlue : kGreen);
    EXPECT_TRUE(shows(want)) << "the bar at " << x;
    ASSERT_FALSE(drawn.empty());
    for (const std::uint64_t pixels : drawn) EXPECT_LT(pixels, kWhole / 2) << "the bar at " << x;
  }
  XFreeGC(desktop.x, gc);
  app.world().resource_mut<GpuCaptureRegistry>().stop_all();
  for (int i = 0; i < 4; ++i) app.update();
  for (const auto& msg : renderer->gpu().validation_messages()) ADD_FAILURE() << msg;
}

}  // namespace
}  // namespace xr_stage::gpu_capture
