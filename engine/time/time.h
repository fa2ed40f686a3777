#pragma once
// Time of the frame loop: the length of the last frame, the time since the first frame and the
// number of frames completed. TimePlugin moves it on at the start of each frame.

#include <chrono>
#include <cstdint>
#include <optional>

#include "engine/app/app.h"

namespace engine::time {

using Duration = std::chrono::nanoseconds;

/// Delta, elapsed time and frame count of the app.
class Time {
 public:
  Duration delta() const { return delta_; }
  float delta_secs() const { return std::chrono::duration<float>(delta_).count(); }
  Duration elapsed() const { return elapsed_; }
  double elapsed_secs() const { return std::chrono::duration<double>(elapsed_).count(); }
  /// Frames completed so far: 0 during the first frame.
  std::uint64_t frame_count() const { return frame_count_; }

  /// Starts a frame that lasted `delta` since the previous one.
  void advance_by(Duration delta) {
    delta_ = delta;
    elapsed_ += delta;
  }
  void count_frame() { ++frame_count_; }

 private:
  Duration delta_{};
  Duration elapsed_{};
  std::uint64_t frame_count_ = 0;
};

/// The last frame's length for one step of an easing, in seconds and at most `longest`: the
/// first frame after the loop slept has a long delta, and an easing that took it whole would jump.
inline float easing_step_secs(const Time* time, float longest = 1.0f / 30.0f) {
  if (!time) return 0.0f;
  const float delta = time->delta_secs();
  return delta < longest ? delta : longest;
}

/// How TimePlugin measures a frame: the steady clock, or a fixed length that a test chooses.
struct TimeUpdateStrategy {
  std::optional<Duration> manual;

  static TimeUpdateStrategy automatic() { return {}; }
  static TimeUpdateStrategy manual_duration(Duration each_frame) { return {each_frame}; }
};

/// Inserts Time and TimeUpdateStrategy; moves Time on in First and counts the frame in Last.
class TimePlugin : public app::Plugin {
 public:
  void build(app::App& app) override;
};

}  // namespace engine::time
