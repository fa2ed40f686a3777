// xr_stage started as a process: the GPU probe, usage errors, the start-up lines of both modes,
// and a clean end on SIGTERM, headless on the fake platform and in a window under Xvfb.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "shared/ar_driver_utils/data/glass_state_persistent.h"

#include "shared/test_support/child_process.h"
#include "shared/test_support/eventually.h"
#include "shared/test_support/facility.h"
#include "shared/test_support/xvfb_server.h"

// Last: Xlib's macros would clash with the test framework's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace xr_stage {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::ChildProcess;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

constexpr const char* kProgram = XR_STAGE_BINARY;
// How long the renderer may take to end after SIGTERM. Built with AddressSanitizer its teardown
// alone (the Vulkan device on lavapipe) takes about a second.
#ifdef __SANITIZE_ADDRESS__
constexpr auto kEndAfterSigterm = 5s;
#else
constexpr auto kEndAfterSigterm = 1s;
#endif

// The plain progress lines of standard output, without the log records that share it.
std::vector<std::string> prints(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.front() != '[') lines.push_back(line);
  }
  return lines;
}

class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto box =
        test_support::make_sandbox("orvelxr-process-" + std::to_string(::getpid()) + "-" +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
    dir_ = std::move(box.dir);
    env_ = std::move(box.env);
  }
  void TearDown() override { fs::remove_all(dir_); }

  /// Runs to its end (at most 20 s).
  std::unique_ptr<ChildProcess> run(const std::vector<std::string>& args) {
    auto p = std::make_unique<ChildProcess>(kProgram, args, env_);
    EXPECT_TRUE(p->started());
    status_ = p->wait(20s);
    return p;
  }
  /// Runs until `line` shows on standard output, then sends SIGTERM; the process must end with
  /// status 0 within kEndAfterSigterm.
  std::unique_ptr<ChildProcess> run_until(const std::vector<std::string>& args,
                                          const std::string& line) {
    auto p = std::make_unique<ChildProcess>(kProgram, args, env_);
    EXPECT_TRUE(p->started());
    EXPECT_TRUE(p->wait_for_output(line, 30s)) << p->out() << p->err();
    p->signal(SIGTERM);
    status_ = p->wait(kEndAfterSigterm);
    EXPECT_EQ(status_, std::optional<int>(0)) << p->out() << p->err();
    return p;
  }

  fs::path dir_;
  std::map<std::string, std::string> env_;
  std::optional<int> status_;
};

TEST_F(ProcessTest, the_gpu_probe_prints_one_json_line_and_nothing_else) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--check-gpu"},
           {"--check-gpu", "udp"},
           {"--check-gpu", "--web-engine-path", "/nowhere", "--json", "{"}}) {
    const auto p = run(args);
    EXPECT_EQ(status_, std::optional<int>(0));
    EXPECT_THAT(p->out(), MatchesRegex("\\{\"dx12_adapters\":0,\"vulkan_adapters\":[0-9]+\\}\n"));
    EXPECT_EQ(p->err(), "");
  }
  // lavapipe is a Vulkan adapter of its own.
  if (fs::exists("/usr/share/vulkan/icd.d/lvp_icd.x86_64.json")) {
    EXPECT_THAT(run({"--check-gpu"})->out(), ::testing::Not(HasSubstr("\"vulkan_adapters\":0")));
  }
}

TEST_F(ProcessTest, a_gpu_probe_that_cannot_print_fails_and_says_why) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const fs::path err = dir_ / "probe.err";
  const std::string command =
      std::string("'") + kProgram + "' --check-gpu >/dev/full 2>'" + err.string() + "'";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);  // never 0 with no line printed
  std::ifstream in(err);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_THAT(text, HasSubstr("failed printing to stdout: No space left on device"));
}

TEST_F(ProcessTest, usage_errors_exit_2_with_the_usage_on_stderr) {
  for (const auto& args : std::vector<std::vector<std::string>>{{"--use-vulkan", "maybe"},
                                                                {"--use-vulkan"},
                                                                {"--bogus"},
                                                                {"--connect-ui=true"},
                                                                {"udp", "--connect-ui"},
                                                                {"udp", "--port", "70000"},
                                                                {"--monitor-index", "-1"}}) {
    const auto p = run(args);
    EXPECT_EQ(status_, std::optional<int>(2)) << args.front();
    EXPECT_EQ(p->out(), "") << args.front();
    EXPECT_THAT(p->err(), HasSubstr("Usage: xr_stage")) << args.front();
  }
  const auto version = run({"--version"});
  EXPECT_EQ(status_, std::optional<int>(0));
  EXPECT_EQ(version->out(), "xr_stage 0.0.1\n");
}

TEST_F(ProcessTest, a_good_start_record_is_printed_before_the_gpu_lines) {
  const auto p = run_until({"--json",
                            R"({"monitor":null,"ar_device":null,"fixed_row_column":[2,3],)"
                            R"("initial_rendering_monitors":[],"ar_space_display_setup":null,)"
                            R"("immersive_assets":[{"name":"sky","path":"/env/sky.exr"}]})",
                            "--dxcompiler", "DXC"},
                           "Selected Monitor: ");
  // The bridge thread prints its own lines meanwhile; the renderer's keep their order.
  auto lines = prints(p->out());
  std::erase_if(lines, [](const std::string& l) { return l.starts_with("Starting ar_bridge"); });
  ASSERT_GE(lines.size(), 8u) << p->out();
  EXPECT_EQ(lines[0], "Starting XrStage with AR device type: None");
  EXPECT_THAT(lines[1],
              ::testing::StartsWith("Parsed CLI Args: CliArgs { monitor: None, ar_device: "
                                    "None, fixed_row_column: Some((2, 3)), "));
  EXPECT_EQ(lines[2], "Backends: Some(Backends(DX12))");
  EXPECT_EQ(lines[3], "GPU Power Preference: HighPerformance");
  EXPECT_EQ(lines[4], "DXCompiler: StaticDxc");
  EXPECT_EQ(lines[5], "Selected Monitor: FAKE-1");
  EXPECT_EQ(lines[6],
            R"(Adding immersive asset: ImmersiveAsset { name: "sky", path: "/env/sky.exr" })");
  EXPECT_EQ(lines[7], "Fixed Row Column: (2, 3)");
  EXPECT_THAT(p->err(), HasSubstr("Exit signal received; requesting AppExit"));
  EXPECT_THAT(p->err(), HasSubstr("Shutting down AR bridge"));
}

TEST_F(ProcessTest, a_bad_start_record_is_reported_and_the_ar_space_starts_anyway) {
  const auto p = run_until({"--json", R"({"monitor":null})", "--ar-device-type", "nothing known"},
                           "Selected Monitor: ");
  const auto lines = prints(p->out());
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Starting XrStage with AR device type: None");
  EXPECT_THAT(lines[1],
              ::testing::StartsWith(
                  "Failed to parse CLI Args: missing field `initial_rendering_monitors`"));
  EXPECT_EQ(lines[2], "Backends: Some(Backends(DX12))");
}

TEST_F(ProcessTest, the_gpu_lines_follow_the_options) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {{"--use-vulkan", "true", "--dxcompiler", "fxc"},
       {"Backends: Some(Backends(VULKAN))", "GPU Power Preference: HighPerformance",
        "DXCompiler: StaticDxc"}},
      {{"--use-vulkan", "false", "--gpu-preference", "low"},
       {"Backends: Some(Backends(DX12))", "GPU Power Preference: LowPower", "DXCompiler: Fxc"}},
      {{"-g", "High", "--dxcompiler", "dXc"},
       {"Backends: Some(Backends(DX12))", "GPU Power Preference: HighPerformance",
        "DXCompiler: StaticDxc"}},
  };
  for (const auto& c : cases) {
    const auto p = run_until(c.args, "DXCompiler: ");
    const auto lines = prints(p->out());
    ASSERT_GE(lines.size(), 4u) << p->out();
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.begin() + 4), c.lines);
  }
}

TEST_F(ProcessTest, the_server_mode_needs_glasses_unless_the_source_is_remote) {
  const auto none = run({"udp"});
  EXPECT_EQ(status_, std::optional<int>(1));
  EXPECT_EQ(none->out(), "Starting XrStage with AR device type: None\nNo glasses connected\n");

  const auto remote =
      run_until({"--ar-device-type", "remote", "udp", "--port", "5555"}, "Running ArServer: Udp");
  EXPECT_THAT(remote->out(), HasSubstr("INFO [xr_stage::ar_server] Running ArServer: Remote\n"));
  EXPECT_THAT(remote->out(),
              HasSubstr("INFO [xr_stage::ar_server] Running ArServer: Udp { network_config: "
                        "NetworkConfig { host: \"127.0.0.1\", port: 5555 } }\n"));
  EXPECT_THAT(remote->out(), HasSubstr("INFO [xr_stage::stage_plugins::shutdown] Preparing "
                                       "xr_stage for exit\n"));
}

TEST_F(ProcessTest, an_unknown_device_word_warns_once_with_the_accepted_forms_and_uses_none) {
  for (const char* word : {"xrael", "virtual"}) {
    const auto p = run({"--ar-device-type", word, "udp"});
    EXPECT_EQ(status_, std::optional<int>(1)) << word;
    EXPECT_EQ(p->out(), "Starting XrStage with AR device type: None\nNo glasses connected\n");
    const std::string warning = fmt::format("unknown AR device type \"{}\"; using none.", word);
    const auto& err = p->err();
    const auto first = err.find(warning);
    ASSERT_NE(first, std::string::npos) << err;
    EXPECT_EQ(err.find(warning, first + 1), std::string::npos) << err;
    EXPECT_THAT(err, HasSubstr("'\"Virtual\"'"));
    EXPECT_THAT(err, HasSubstr("{\"Remote\":\"127.0.0.1:4242\"}"));
    EXPECT_THAT(err, HasSubstr("xreal, xreal_one, rokid"));
  }
  // A word it knows, in any case, says nothing.
  const auto known = run({"--ar-device-type", "ROKID", "udp"});
  EXPECT_THAT(known->err(), ::testing::Not(HasSubstr("unknown AR device type")));
}

TEST_F(ProcessTest, the_logging_filter_variable_replaces_the_server_modes_filter) {
  env_["ORVELXR_LOG"] = "warn,xr_stage::stage_plugins::shutdown=info";
  const auto p = run_until({"--ar-device-type", "remote", "osd-controls"},
                           "Starting XrStage with AR device type: ");
  // The run is told to stop before or after its first frame; either way it ends in order.
  EXPECT_THAT(p->out(), ::testing::Not(HasSubstr("INFO [xr_stage::ar_server]")));
  EXPECT_THAT(p->out(), HasSubstr("INFO [xr_stage::stage_plugins::shutdown] Preparing xr_stage "
                                  "for exit\n"));
}

// Sends OpenTrack datagrams (six little-endian doubles), one a millisecond, to a port on
// 127.0.0.1 until it goes out of scope.
class PoseStream {
 public:
  explicit PoseStream(int port)
      : thread_([port](std::stop_token stop) {
          const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
          sockaddr_in to{};
          to.sin_family = AF_INET;
          to.sin_port = htons(static_cast<std::uint16_t>(port));
          to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
          for (int step = 0; !stop.stop_requested(); ++step) {
            const std::array<double, 6> pose = {0, 0, 0, (step % 600) * 0.1 - 30.0, 0, 0};
            (void)::sendto(fd, pose.data(), sizeof pose, 0, reinterpret_cast<sockaddr*>(&to),
                           sizeof to);
            std::this_thread::sleep_for(1ms);
          }
          ::close(fd);
        }) {}

 private:
  std::jthread thread_;
};

TEST_F(ProcessTest, the_ar_space_with_a_remote_pose_source_ends_on_sigterm) {
  for (const bool poses : {false, true}) {
    SCOPED_TRACE(poses ? "poses arriving" : "no poses");
    ChildProcess p(kProgram, {"--ar-device-type", R"({"Remote":"127.0.0.1:0"})"}, env_);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(p.wait_for_output("Pipelines is ready", 60s)) << p.out() << p.err();
    std::smatch port;
    const std::string out = p.out();
    ASSERT_TRUE(
        std::regex_search(out, port, std::regex("Local IP address: 127\\.0\\.0\\.1:(\\d+)")))
        << out;
    std::optional<PoseStream> stream;
    if (poses) {
      stream.emplace(std::stoi(port[1]));
      ASSERT_TRUE(p.wait_for_output("6dof tracking activated", 30s)) << p.out() << p.err();
    }
    p.signal(SIGTERM);
    // Generous: only a process that never ends fails here, not a slow machine.
    const auto status = p.wait(30s);
    EXPECT_EQ(status, std::optional<int>(0)) << p.out() << p.err();
    EXPECT_THAT(p.err(), HasSubstr("Shutting down AR bridge"));
  }
}

// The top-level window called `title`, if any.
std::optional<XWindowAttributes> find_window(Display* display, const std::string& title) {
  Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, root, &root, &parent, &children, &count)) return std::nullopt;
  std::optional<XWindowAttributes> found;
  for (unsigned int i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    if (XFetchName(display, children[i], &name) && name) {
      XWindowAttributes attributes;
      if (title == name && XGetWindowAttributes(display, children[i], &attributes) &&
          attributes.map_state == IsViewable) {
        found = attributes;
      }
      XFree(name);
    }
  }
  if (children) XFree(children);
  return found;
}

// Pure white pixels where the loading text stands, in the middle of the screen. The scene
// itself shows no pure white there: the chrome bar's notch is a pale blue, and the popups
// ("Glasses connected") are near the lower left.
int bright_pixels(Display* display) {
  const Window root = DefaultRootWindow(display);
  XImage* image = XGetImage(display, root, 0, 0, 1920, 1080, AllPlanes, ZPixmap);
  if (!image) return 0;
  int bright = 0;
  for (int y = image->height / 2 - 40; y < image->height / 2 + 40; ++y) {
    for (int x = image->width / 2 - 200; x < image->width / 2 + 200; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      if (((p >> 16) & 0xFF) > 244 && ((p >> 8) & 0xFF) > 244 && (p & 0xFF) > 244) ++bright;
    }
  }
  XDestroyImage(image);
  return bright;
}

TEST_F(ProcessTest, under_xvfb_the_window_goes_full_screen_with_the_loading_screen_first) {
  auto xvfb = test_support::XvfbServer::start("1920x1080x24");
  if (!xvfb) ORVELXR_FACILITY_SKIP() << "Xvfb is not available";
  test_support::DisplayEnvironment on_xvfb(*xvfb);
  env_["ORVELXR_PLATFORM"] = "";
  env_["DISPLAY"] = std::getenv("DISPLAY");
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  // The virtual glasses have finished their IMU setup, so no onboarding dialog covers the centre.
  {
    auto glasses = ar_driver_utils::data::load_glass_state(
        "Virtual Device", fs::path(env_["XDG_CONFIG_HOME"]) / "orvel_xr" / "storage");
    (void)glasses.update([](auto& s) { s.has_completed_imu_onboarding = true; });
  }

  ChildProcess p(kProgram, {"--ar-device-type", "\"Virtual\""}, env_);
  ASSERT_TRUE(p.wait_for_output("Selected Monitor: ", 30s)) << p.out() << p.err();
  // The loading text is up until the pipelines have been ready for 30 frames.
  bool loading_seen = false;
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!loading_seen && std::chrono::steady_clock::now() < deadline) {
    loading_seen = bright_pixels(display) > 20;
    if (p.wait_for_output("Pipelines is ready", 5ms)) break;
  }
  loading_seen = loading_seen || bright_pixels(display) > 20;
  ASSERT_TRUE(p.wait_for_output("Pipelines is ready", 30s)) << p.out();
  EXPECT_TRUE(loading_seen);
  EXPECT_THAT(p.out(), HasSubstr("Starting XrStage with AR device type: Some(Virtual)\n"));
  EXPECT_THAT(p.out(), HasSubstr("Auto-triggering BackToRiRidid hotkey\n"));

  std::optional<XWindowAttributes> window;
  test_support::eventually([&] {
    window = find_window(display, "OrvelXR RiRidid");
    return window && window->width == 1920;
  });
  ASSERT_TRUE(window.has_value());
  EXPECT_EQ(window->x, 0);
  EXPECT_EQ(window->y, 0);
  EXPECT_EQ(window->width, 1920);
  EXPECT_EQ(window->height, 1080);
  // Thirty frames after the pipelines are ready the loading screen goes: nothing bright is left.
  // A loaded machine may take a while to draw those frames.
  int bright = 0;
  test_support::eventually(
      [&] {
        bright = bright_pixels(display);
        return bright <= 20;
      },
      10s);
  EXPECT_LE(bright, 20);

  p.signal(SIGTERM);
  EXPECT_EQ(p.wait(kEndAfterSigterm), std::optional<int>(0)) << p.err();
  XCloseDisplay(display);
}

TEST_F(ProcessTest, a_desktop_whose_window_manager_ended_does_not_stop_the_start) {
  auto xvfb = test_support::XvfbServer::start("1920x1080x24");
  if (!xvfb) ORVELXR_FACILITY_SKIP() << "Xvfb is not available";
  test_support::DisplayEnvironment on_xvfb(*xvfb);
  env_["ORVELXR_PLATFORM"] = "";
  env_["DISPLAY"] = std::getenv("DISPLAY");
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  // The root still names the check window of a window manager that has gone.
  const Window root = DefaultRootWindow(display);
  const Window check = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
  const Atom property = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  const long named = static_cast<long>(check);
  XChangeProperty(display, root, property, XA_WINDOW, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&named), 1);
  XDestroyWindow(display, check);
  XSync(display, False);

  ChildProcess p(kProgram, {"--ar-device-type", "\"Virtual\""}, env_);
  ASSERT_TRUE(p.wait_for_output("Pipelines is ready", 60s)) << p.out() << p.err();
  EXPECT_TRUE(test_support::eventually(
      [&] { return find_window(display, "OrvelXR RiRidid").has_value(); }));
  p.signal(SIGTERM);
  EXPECT_EQ(p.wait(kEndAfterSigterm), std::optional<int>(0)) << p.err();
  XCloseDisplay(display);
}

}  // namespace
}  // namespace xr_stage
