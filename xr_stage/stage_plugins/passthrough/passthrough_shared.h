#pragma once
// What the passthrough camera thread, the hand-detection thread and the engine share: cells that
// hold only the newest value, flags, and the records passed through them.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "hands/hand_detection/detector.h"
#include "hands/hand_detection/tracked_hand.h"

namespace xr_stage::stage_plugins::passthrough {

namespace hd = hand_detection;

/// One value behind a mutex, locked only to read, copy, replace or take it. A cell whose locked
/// section ended with an exception is poisoned: later locks refuse, so a half-written value is
/// never seen.
template <class T>
class SharedCell {
 public:
  SharedCell() = default;
  explicit SharedCell(T value) : value_(std::move(value)) {}

  /// Runs `f` on the value with the lock held; false, without running `f`, when the cell is
  /// poisoned.
  template <class F>
  bool lock(F&& f) {
    std::lock_guard guard(mutex_);
    if (poisoned_) return false;
    try {
      std::forward<F>(f)(value_);
    } catch (...) {
      poisoned_ = true;
      throw;
    }
    return true;
  }

  /// Marks the cell as a failed holder would have left it (tests).
  void poison() {
    std::lock_guard guard(mutex_);
    poisoned_ = true;
  }

 private:
  std::mutex mutex_;
  T value_{};
  bool poisoned_ = false;
};

template <class T>
using Cell = std::shared_ptr<SharedCell<T>>;

template <class T>
Cell<T> make_cell(T value = {}) {
  return std::make_shared<SharedCell<T>>(std::move(value));
}

/// A shared atomic switch; plain loads and stores, it carries no data with it.
using Flag = std::shared_ptr<std::atomic<bool>>;

inline Flag make_flag(bool value) { return std::make_shared<std::atomic<bool>>(value); }

/// The first landmark of `hand` with this number, or null; it points into the hand.
inline const hd::HandLandmark* find_landmark(const hd::TrackedHand& hand, std::size_t index) {
  for (const auto& l : hand.landmarks) {
    if (l.index == index) return &l;
  }
  return nullptr;
}

/// The hands found in the newest processed frame. `sequence` grows with every write, so a reader
/// tells a new result from the one it saw even when the hands did not move.
struct HandDetections {
  std::vector<hd::TrackedHand> hands;
  std::uint32_t frame_width = 0;
  std::uint32_t frame_height = 0;
  std::uint64_t sequence = 0;
};

/// The stabilised hands the gesture systems read (a resource); landmarks in frame pixels.
struct PassthroughHandTrackingResource {
  std::vector<hd::TrackedHand> hands;
  std::uint32_t frame_width = 0;
  std::uint32_t frame_height = 0;
};

/// The channels between the passthrough threads and the engine (a resource). Every camera start
/// gets the same record, so detections, settings and the ready flag carry over between cameras.
struct PassthroughHandTrackingChannels {
  Cell<HandDetections> results = make_cell<HandDetections>();
  Flag enabled = make_flag(true);
  Cell<hd::DetectorConfig> config = make_cell<hd::DetectorConfig>();
  Flag detector_ready = make_flag(false);
  /// Wakes the engine's loop when a picture, a detection or the ready flag is new; empty: none.
  std::function<void()> wake;
};

/// Marks the plane in front of the 3D camera: the camera picture, or with hand tracking alone the
/// hidden plane the hands are placed on.
struct PassthroughBackground {};

}  // namespace xr_stage::stage_plugins::passthrough
