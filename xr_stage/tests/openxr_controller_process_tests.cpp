// xr_stage as a process on our OpenXR test runtime with scripted controllers and hands, under
// the OpenXR core validation layer: the action set is suggested, attached and synced, the aim
// spaces follow the script and the trigger presses and releases on the panel the laser points
// at, the hands are tracked; the submitted picture is saved.

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shared/test_support/child_process.h"
#include "shared/test_support/click_window.h"
#include "shared/test_support/facility.h"
#include "shared/test_support/png_file.h"
#include "shared/test_support/text_file.h"
#include "shared/test_support/xvfb_server.h"
#include "xr_stage/tests/openxr_process_run.h"

namespace xr_stage {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using test_support::lines_of;
using test_support::read_file;

TEST(OpenXrControllerProcess, scripted_controller_presses_on_the_panel_under_its_laser) {
  auto box = test_support::make_sandbox("orvelxr-controllers-" + std::to_string(::getpid()));
  const fs::path record = box.dir / "record";
  fs::create_directories(record);
  // The right controller below and right of the eyes, aimed straight ahead at the panel; the
  // trigger goes down after frame 10 and up after frame 16.
  const std::string config = R"({
    "views": [{"width": 200, "height": 150}, {"width": 200, "height": 150}],
    "extensions": ["XR_KHR_vulkan_enable2", "XR_EXT_hand_tracking"],
    "action_script": [
      {"frame": 0, "action": "right_aim_pose", "position": [0.15, -0.1, 0],
       "orientation": [0, 0, 0, 1]},
      {"frame": 10, "action": "right_trigger", "value": 1.0},
      {"frame": 16, "action": "right_trigger", "value": 0.0}],
    "hands": {"left": {"active": true, "position": [-0.2, -0.3, -0.4]}},
    "exit_after_frames": 30,
    "record_dir": ")" + record.string() +
                             R"("})";
  const auto env = testing::runtime_env(box.env, box.dir, config);

  test_support::ChildProcess p(XR_STAGE_BINARY, {"--ar-device-type", R"("OpenXR")"}, env);
  ASSERT_TRUE(p.started());
  ASSERT_TRUE(testing::session_destroyed(p, record)) << p.err();
  p.signal(SIGTERM);
  EXPECT_EQ(p.wait(10s), std::optional<int>(0)) << p.err();

  const std::string out = p.err() + p.out();
  EXPECT_NE(out.find("OpenXR Controller Actions initialized successfully"), std::string::npos)
      << out;
  EXPECT_NE(out.find("attached sessions!"), std::string::npos) << out;
  EXPECT_NE(out.find("-> Mouse Down"), std::string::npos) << "the trigger pressed no panel";
  EXPECT_NE(out.find("Trigger release -> Mouse Up"), std::string::npos);

  const auto calls = lines_of(read_file(record / "calls.txt"));
  auto count = [&](const char* name) { return std::count(calls.begin(), calls.end(), name); };
  EXPECT_EQ(count("xrSuggestInteractionProfileBindings"), 3);
  EXPECT_EQ(count("xrAttachSessionActionSets"), 1);
  EXPECT_EQ(count("xrCreateActionSpace"), 2);
  EXPECT_EQ(count("xrCreateHandTrackerEXT"), 2);
  EXPECT_GT(count("xrLocateHandJointsEXT"), 20);
  EXPECT_GT(count("xrSyncActions"), 20);

  // The submitted picture, with the laser reaching the panel.
  const auto frame = testing::read_recorded_frame(record / "frame.ppm");
  ASSERT_GT(frame.width, 0u) << "no frame was recorded";
  testing::save_recorded_frame(frame, "xr_stage_openxr_controller_laser.png");
  EXPECT_EQ(read_file(box.dir / "xr_validation.txt"), "");
  fs::remove_all(box.dir);
}

// The start record puts a real X11 window on the panel; the laser, aimed right of and below the
// eyes, presses and releases the trigger on it, and the window itself sees the click there.
TEST(OpenXrControllerProcess, the_trigger_clicks_a_captured_x11_window_where_the_laser_meets_it) {
  if (!test_support::XvfbServer::installed()) ORVELXR_FACILITY_SKIP() << "Xvfb is not installed";
  const auto server = test_support::XvfbServer::start();
  ASSERT_TRUE(server);
  test_support::ClickWindow target(server->display(), 40, 30, 320, 200, "laser target");
  ASSERT_TRUE(target.ok());
  auto box = test_support::make_sandbox("orvelxr-controller-window-" + std::to_string(::getpid()));
  const fs::path record = box.dir / "record";
  fs::create_directories(record);
  const std::string config = R"({
    "views": [{"width": 200, "height": 150}, {"width": 200, "height": 150}],
    "extensions": ["XR_KHR_vulkan_enable2"],
    "action_script": [
      {"frame": 0, "action": "right_aim_pose", "position": [0.15, -0.1, 0],
       "orientation": [0, 0, 0, 1]},
      {"frame": 20, "action": "right_trigger", "value": 1.0},
      {"frame": 26, "action": "right_trigger", "value": 0.0}],
    "exit_after_frames": 40,
    "record_dir": ")" + record.string() +
                             R"("})";
  std::ofstream(box.dir / "runtime.json") << config;
  const std::string window = std::to_string(target.id());
  const std::string start_record =
      R"({"initial_rendering_monitors":[{"id":)" + window +
      R"(,"name":"laser target","friendly_name":"laser target","x":40,"y":30,"width":320,)"
      R"("height":200,"scale_factor":1.0,"window_type":{"PickedTarget":{"is_window":true}},)"
      R"("properties":{"enabled":true,"capture_resolution":"R720p","capture_fps":"F30"}}],)"
      R"("immersive_assets":[]})";
  auto env = box.env;
  env["ORVELXR_PLATFORM"] = "";  // the X server's own windows and input
  env["DISPLAY"] = server->display();
  env["XR_RUNTIME_JSON"] = xr::test_runtime::manifest_path().string();
  env["ORVELXR_TEST_RUNTIME_CONFIG"] = (box.dir / "runtime.json").string();

  test_support::ChildProcess p(XR_STAGE_BINARY,
                               {"--ar-device-type", R"("OpenXR")", "--json", start_record}, env);
  ASSERT_TRUE(p.started());
  const auto press = target.next_press(60s);
  ASSERT_TRUE(press) << "the window got no press\n" << p.err() << p.out();
  EXPECT_EQ(press->button, 1u);
  // Right of and below the window's centre, as the laser is of the eyes.
  EXPECT_GT(press->x, 160);
  EXPECT_LT(press->x, 320);
  EXPECT_GT(press->y, 100);
  EXPECT_LT(press->y, 200);
  const auto release = target.next_release(20s);
  ASSERT_TRUE(release) << "the window got no release";
  EXPECT_EQ(release->x, press->x);
  EXPECT_EQ(release->y, press->y);
  p.signal(SIGTERM);
  EXPECT_EQ(p.wait(10s), std::optional<int>(0)) << p.err();
  fs::remove_all(box.dir);
}

}  // namespace
}  // namespace xr_stage
