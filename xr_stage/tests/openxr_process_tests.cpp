// xr_stage as a process on an OpenXR device, against our test runtime under the OpenXR core
// validation layer and the Vulkan validation layer: the session goes through its states, frames
// are submitted with both views, the captured monitor's panel shows where the views say, and the
// runtime's request to stop ends the session in order.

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
#include "shared/test_support/png_file.h"
#include "shared/test_support/text_file.h"
#include "xr_stage/tests/openxr_process_run.h"

namespace xr_stage {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kProgram = XR_STAGE_BINARY;

using test_support::lines_of;
using test_support::read_file;

using testing::RecordedFrame;

// The mean column of the lit pixels between columns [from, to); -1 when none is lit.
double lit_centre(const RecordedFrame& f, std::uint32_t from, std::uint32_t to) {
  double sum = 0;
  std::size_t n = 0;
  for (std::uint32_t y = 0; y < f.height; ++y) {
    for (std::uint32_t x = from; x < to; ++x) {
      const auto* p = &f.rgb[(static_cast<std::size_t>(y) * f.width + x) * 3];
      if (p[0] + p[1] + p[2] > 60) {
        sum += x - from;
        ++n;
      }
    }
  }
  return n == 0 ? -1.0 : sum / static_cast<double>(n);
}

TEST(OpenXrProcess, session_runs_submits_both_eyes_and_ends_in_order_on_the_runtimes_request) {
  auto box = test_support::make_sandbox("orvelxr-openxr-" + std::to_string(::getpid()));
  const fs::path record = box.dir / "record";
  fs::create_directories(record);
  // Each eye turned 0.2 rad outwards: the panel ahead shows right of centre in the left eye and
  // left of centre in the right eye.
  const std::string config = R"({
    "views": [{"width": 160, "height": 120}, {"width": 160, "height": 120}],
    "blend_modes": [1, 2, 3],
    "poses": [{"orientation": [0, 0.0998334, 0, 0.9950042], "position": [-0.032, 0, 0]},
              {"orientation": [0, -0.0998334, 0, 0.9950042], "position": [0.032, 0, 0]}],
    "exit_after_frames": 30,
    "record_dir": ")" + record.string() +
                             R"("})";
  auto env = testing::runtime_env(box.env, box.dir, config);
  env["ORVELXR_VULKAN_VALIDATION"] = "1";

  test_support::ChildProcess p(kProgram, {"--ar-device-type", R"("OpenXR")"}, env);
  ASSERT_TRUE(p.started());
  ASSERT_TRUE(testing::session_destroyed(p, record)) << p.err();
  p.signal(SIGTERM);
  EXPECT_EQ(p.wait(10s), std::optional<int>(0)) << p.err();

  // The states in the runtime's order, each reported once.
  std::vector<std::string> states;
  for (const auto& line : lines_of(p.err() + p.out())) {
    if (const auto at = line.find("entered XR state "); at != std::string::npos) {
      states.push_back(line.substr(at + 17));
    }
  }
  EXPECT_EQ(states, (std::vector<std::string>{"IDLE", "READY", "SYNCHRONIZED", "VISIBLE", "FOCUSED",
                                              "STOPPING", "IDLE", "EXITING"}));

  const auto calls = lines_of(read_file(record / "calls.txt"));
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "xrEndFrame"), 30);
  auto first = [&](const char* name) {
    return std::find(calls.begin(), calls.end(), name) - calls.begin();
  };
  EXPECT_LT(first("xrBeginSession"), first("xrWaitFrame"));
  EXPECT_LT(first("xrEndSession"), first("xrDestroySwapchain"));
  EXPECT_LT(first("xrDestroySwapchain"), first("xrDestroySession"));

  const RecordedFrame frame = testing::read_recorded_frame(record / "frame.ppm");
  ASSERT_EQ(frame.width, 320u);
  ASSERT_EQ(frame.height, 120u);
  testing::save_recorded_frame(frame, "xr_stage_openxr_submitted_eyes.png");
  const double left = lit_centre(frame, 0, 160), right = lit_centre(frame, 160, 320);
  EXPECT_GT(left, 85.0) << "the panel should sit right of centre in the left eye";
  EXPECT_GE(right, 0.0) << "no panel in the right eye";
  EXPECT_LT(right, 75.0) << "the panel should sit left of centre in the right eye";

  EXPECT_EQ(read_file(box.dir / "xr_validation.txt"), "");
  EXPECT_EQ(p.err().find("Vulkan validation"), std::string::npos) << p.err();
  fs::remove_all(box.dir);
}

}  // namespace
}  // namespace xr_stage
