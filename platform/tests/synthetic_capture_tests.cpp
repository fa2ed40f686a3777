// The synthetic capture source and the process's capture slot.
#include <stdlib.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "platform/fake/fake_monitors.h"
#include "platform/fake/synthetic_capture.h"
#include "shared/test_support/scoped_env.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
using Kind = CaptureSource::Kind;

std::array<std::uint8_t, 4> pixel_at(const CaptureFrame& frame, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = frame.pixels.data() + std::size_t{y} * frame.stride + std::size_t{x} * 4;
  return {p[0], p[1], p[2], p[3]};
}

// Every pixel of the frame is the pattern's pixel of its sequence.
void expect_pattern(const CaptureFrame& frame, std::uint64_t id) {
  ASSERT_EQ(frame.stride, frame.width * 4);
  ASSERT_EQ(frame.pixels.size(), std::size_t{frame.stride} * frame.height);
  for (std::uint32_t y = 0; y < frame.height; ++y) {
    for (std::uint32_t x = 0; x < frame.width; ++x) {
      ASSERT_EQ(pixel_at(frame, x, y), synthetic_pixel(id, x, y, frame.sequence))
          << "at " << x << ", " << y;
    }
  }
}

std::unique_ptr<CaptureSession> open(SyntheticCapture& capture, Kind kind, std::uint64_t id) {
  auto session = capture.open({kind, id, true});
  EXPECT_TRUE(session) << (session ? "" : session.error().text);
  return session ? std::move(*session) : nullptr;
}

TEST(SyntheticCapture, frames_are_the_moving_pattern_numbered_by_image) {
  SyntheticCapture capture;
  capture.add_source(Kind::Monitor, 7, 300, 260);
  auto session = open(capture, Kind::Monitor, 7);
  ASSERT_TRUE(session);
  CaptureFrame frame;
  ASSERT_TRUE(session->grab(frame, 0ms));
  EXPECT_EQ(frame.width, 300u);
  EXPECT_EQ(frame.height, 260u);
  EXPECT_EQ(frame.sequence, 1u);
  expect_pattern(frame, 7);
  const auto first = pixel_at(frame, 10, 20);
  const auto* buffer = frame.pixels.data();

  ASSERT_TRUE(session->grab(frame, 0ms));
  EXPECT_EQ(frame.sequence, 2u);
  expect_pattern(frame, 7);
  EXPECT_NE(pixel_at(frame, 10, 20), first) << "the pattern moves";
  EXPECT_EQ(frame.pixels.data(), buffer) << "the frame's buffer is reused";
  // Sources tell apart, and the pattern wraps instead of overflowing.
  EXPECT_NE(synthetic_pixel(7, 10, 20, 2), synthetic_pixel(8, 10, 20, 2));
  EXPECT_EQ(synthetic_pixel(7, 256, 512, 2), synthetic_pixel(7, 0, 0, 2));
}

TEST(SyntheticCapture, a_resized_source_gives_frames_of_its_new_size) {
  SyntheticCapture capture;
  capture.add_source(Kind::Window, 42, 64, 32);
  auto session = open(capture, Kind::Window, 42);
  ASSERT_TRUE(session);
  CaptureFrame frame;
  for (const auto& [w, h] : {std::pair{64u, 32u}, {128u, 96u}, {0u, 0u}, {17u, 3u}}) {
    ASSERT_TRUE(capture.resize_source(Kind::Window, 42, w, h));
    ASSERT_TRUE(session->grab(frame, 0ms));
    EXPECT_EQ(frame.width, w);
    EXPECT_EQ(frame.height, h);
    expect_pattern(frame, 42);
  }
  EXPECT_FALSE(capture.resize_source(Kind::Monitor, 42, 1, 1)) << "a monitor is not the window";
}

TEST(SyntheticCapture, a_removed_source_is_gone_for_its_sessions_even_when_added_again) {
  SyntheticCapture capture;
  capture.add_source(Kind::Window, 5, 10, 10);
  capture.add_source(Kind::Monitor, 5, 20, 20);
  auto window = open(capture, Kind::Window, 5);
  ASSERT_TRUE(window);
  ASSERT_TRUE(capture.remove_source(Kind::Window, 5));
  CaptureFrame frame;
  auto grabbed = window->grab(frame, 0ms);
  ASSERT_FALSE(grabbed);
  EXPECT_EQ(grabbed.error().kind, ErrorKind::NotFound);
  auto reopened = capture.open({Kind::Window, 5, true});
  ASSERT_FALSE(reopened);
  EXPECT_EQ(reopened.error().kind, ErrorKind::NotFound);

  // A new window under the old id is another window: the old session never shows it.
  capture.add_source(Kind::Window, 5, 10, 10);
  EXPECT_EQ(window->grab(frame, 0ms).error().kind, ErrorKind::NotFound);
  auto fresh = open(capture, Kind::Window, 5);
  ASSERT_TRUE(fresh);
  EXPECT_TRUE(fresh->grab(frame, 0ms));
  // The monitor with the same number was never touched.
  auto monitor = open(capture, Kind::Monitor, 5);
  ASSERT_TRUE(monitor);
  EXPECT_TRUE(monitor->grab(frame, 0ms));
}

TEST(SyntheticCapture, open_sessions_are_listed_until_they_end) {
  SyntheticCapture capture;
  capture.add_source(Kind::Monitor, 1, 8, 8);
  capture.add_source(Kind::Window, 2, 8, 8);
  auto a = capture.open({Kind::Monitor, 1, true});
  auto b = capture.open({Kind::Window, 2, false});
  ASSERT_TRUE(a && b);
  EXPECT_EQ(capture.open_sessions(),
            (std::vector<CaptureSource>{{Kind::Monitor, 1, true}, {Kind::Window, 2, false}}));
  a->reset();
  EXPECT_EQ(capture.open_sessions(), (std::vector<CaptureSource>{{Kind::Window, 2, false}}));
}

TEST(SyntheticCapture, a_session_outlives_its_capture) {
  auto capture = std::make_unique<SyntheticCapture>();
  capture->add_source(Kind::Window, 2, 8, 8);
  auto session = open(*capture, Kind::Window, 2);
  ASSERT_TRUE(session);
  capture.reset();
  CaptureFrame frame;
  EXPECT_TRUE(session->grab(frame, 0ms));
}

TEST(SyntheticCapture, grabs_wait_for_a_newer_image_and_time_out_without_one) {
  SyntheticCapture capture;
  capture.add_source(Kind::Monitor, 3, 4, 4, 1h);  // a timed source: one image at once
  auto session = open(capture, Kind::Monitor, 3);
  ASSERT_TRUE(session);
  CaptureFrame frame;
  ASSERT_TRUE(session->grab(frame, 0ms));
  EXPECT_EQ(frame.sequence, 1u);
  auto none = session->grab(frame, 5ms);
  ASSERT_FALSE(none) << "the next image is an hour away";
  EXPECT_EQ(none.error().kind, ErrorKind::Timeout);
  EXPECT_EQ(frame.sequence, 1u) << "a timed-out grab leaves the frame";

  // A paused source times out even when asked every time.
  capture.add_source(Kind::Window, 9, 4, 4);
  ASSERT_TRUE(capture.set_paused(Kind::Window, 9, true));
  auto paused = open(capture, Kind::Window, 9);
  ASSERT_TRUE(paused);
  CaptureFrame other;
  EXPECT_EQ(paused->grab(other, 0ms).error().kind, ErrorKind::Timeout);
}

TEST(SyntheticCapture, a_waiting_grab_wakes_for_a_new_image_or_the_end_of_its_source) {
  SyntheticCapture capture;
  capture.add_source(Kind::Monitor, 1, 4, 4, 10ms);
  capture.add_source(Kind::Window, 2, 4, 4);
  capture.add_source(Kind::Window, 3, 4, 4);
  capture.set_paused(Kind::Window, 2, true);
  capture.set_paused(Kind::Window, 3, true);
  auto timed = open(capture, Kind::Monitor, 1);
  auto resumed = open(capture, Kind::Window, 2);
  auto removed = open(capture, Kind::Window, 3);
  ASSERT_TRUE(timed && resumed && removed);

  CaptureFrame frame;
  ASSERT_TRUE(timed->grab(frame, 0ms));
  ASSERT_TRUE(timed->grab(frame, 60s)) << "the timed source's next image arrives";
  EXPECT_GE(frame.sequence, 2u);

  std::jthread control([&] {
    std::this_thread::sleep_for(20ms);
    capture.set_paused(Kind::Window, 2, false);
    capture.remove_source(Kind::Window, 3);
  });
  CaptureFrame a;
  CaptureFrame b;
  EXPECT_TRUE(resumed->grab(a, 60s));
  EXPECT_EQ(a.sequence, 1u);
  EXPECT_EQ(removed->grab(b, 60s).error().kind, ErrorKind::NotFound);
}

// Fake backends for one test's scope.
struct FakePlatform {
  test_support::ScopedEnv variable{"ORVELXR_PLATFORM", "fake"};
};

TEST(ScreenCaptureSlot, fake_process_captures_the_fake_monitors_and_tests_replace_it) {
  FakePlatform fake;
  const auto monitor = FakeMonitorFacility::standard_monitors().front();
  auto session = screen_capture()->open({Kind::Monitor, monitor.id, true});
  ASSERT_TRUE(session) << session.error().text;
  CaptureFrame frame;
  ASSERT_TRUE((*session)->grab(frame, 5s));
  EXPECT_EQ(frame.width, monitor.rect.width);
  EXPECT_EQ(frame.height, monitor.rect.height);

  auto mine = std::make_shared<SyntheticCapture>();
  EXPECT_EQ(set_screen_capture(mine), nullptr);
  EXPECT_EQ(screen_capture(), mine);
  EXPECT_EQ(set_screen_capture(nullptr), mine);
  EXPECT_NE(screen_capture(), mine);
}

}  // namespace
}  // namespace platform
