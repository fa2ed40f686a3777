#include "platform/fake/synthetic_capture.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>
#include <utility>

#include <fmt/format.h>

#include "platform/pixel_rows.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;
using Key = std::pair<CaptureSource::Kind, std::uint64_t>;

struct Source {
  std::uint64_t serial = 0;  // tells a removed and re-added source from the one a session opened
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Clock::duration interval{};
  std::uint64_t sequence = 0;
  Clock::time_point next_at{};
  bool paused = false;
};

const char* kind_name(CaptureSource::Kind kind) {
  return kind == CaptureSource::Kind::Monitor ? "monitor" : "window";
}

Error gone(const Key& key) {
  return {ErrorKind::NotFound,
          fmt::format("the synthetic {} {} is gone", kind_name(key.first), key.second)};
}

// Writes image `sequence` of the source at the given size into the frame, reusing its buffer.
// Blue depends on x only and green on y only: the first row, holding only the blues, is copied
// into every row with that row's green, from the last row up to the first itself.
void render(std::uint64_t id, std::uint32_t width, std::uint32_t height, std::uint64_t sequence,
            CaptureFrame& frame) {
  frame.width = width;
  frame.height = height;
  frame.stride = width * 4;
  frame.pixels.resize(std::size_t{frame.stride} * height);
  frame.lent = {};
  if (height > 0) {
    std::uint8_t* first = frame.pixels.data();
    std::memset(first, 0, frame.stride);
    for (std::uint32_t x = 0; x < width; ++x) {
      first[std::size_t{x} * 4] = synthetic_pixel(id, x, 0, sequence)[0];
    }
    const std::uint32_t red_alpha =
        std::uint32_t{synthetic_pixel(id, 0, 0, sequence)[2]} << 16 | 0xFF000000u;
    for (std::uint32_t y = height; y-- > 0;) {
      const std::uint32_t green = synthetic_pixel(id, 0, y, sequence)[1];
      detail::copy_pixels_setting(first, first + std::size_t{frame.stride} * y, width,
                                  red_alpha | green << 8);
    }
  }
  frame.sequence = sequence;
  frame.captured_at = Clock::now();
}

}  // namespace

std::array<std::uint8_t, 4> synthetic_pixel(std::uint64_t id, std::uint32_t x, std::uint32_t y,
                                            std::uint64_t sequence) {
  return {static_cast<std::uint8_t>(x + 3 * sequence), static_cast<std::uint8_t>(y + sequence),
          static_cast<std::uint8_t>(id * 40 + sequence), 0xFF};
}

struct SyntheticCapture::State {
  mutable std::mutex mutex;
  std::condition_variable changed;
  std::map<Key, Source> sources;
  std::uint64_t next_serial = 1;
  std::uint64_t next_session = 1;
  std::vector<std::pair<std::uint64_t, CaptureSource>> sessions;  // by session number
};

namespace {

class SyntheticSession final : public CaptureSession {
 public:
  SyntheticSession(std::shared_ptr<SyntheticCapture::State> state, Key key, std::uint64_t serial,
                   std::uint64_t number)
      : state_(std::move(state)), key_(key), serial_(serial), number_(number) {}

  ~SyntheticSession() override {
    std::lock_guard lock(state_->mutex);
    std::erase_if(state_->sessions, [&](const auto& s) { return s.first == number_; });
  }

  Result<void> grab(CaptureFrame& frame, std::chrono::milliseconds timeout) override {
    std::unique_lock lock(state_->mutex);
    const auto deadline = Clock::now() + timeout;
    for (;;) {
      auto it = state_->sources.find(key_);
      if (it == state_->sources.end() || it->second.serial != serial_) {
        return tl::unexpected(gone(key_));
      }
      Source& s = it->second;
      const auto now = Clock::now();
      if (!s.paused && s.interval == Clock::duration::zero()) {
        // Newer than the frame even when the frame came from elsewhere.
        s.sequence = std::max(s.sequence, frame.sequence) + 1;
      } else if (!s.paused && now >= s.next_at) {
        const auto steps = (now - s.next_at) / s.interval + 1;
        s.sequence += static_cast<std::uint64_t>(steps);
        s.next_at += steps * s.interval;
      }
      if (s.sequence > frame.sequence) {
        const auto [width, height, sequence] = std::tuple(s.width, s.height, s.sequence);
        lock.unlock();
        render(key_.second, width, height, sequence, frame);
        return {};
      }
      if (now >= deadline) {
        return tl::unexpected(Error{
            ErrorKind::Timeout, fmt::format("no new image of the synthetic {} {} within {} ms",
                                            kind_name(key_.first), key_.second, timeout.count())});
      }
      const bool timed = !s.paused && s.interval != Clock::duration::zero();
      state_->changed.wait_until(lock, timed ? std::min(deadline, s.next_at) : deadline);
    }
  }

 private:
  std::shared_ptr<SyntheticCapture::State> state_;
  Key key_;
  std::uint64_t serial_;
  std::uint64_t number_;
};

}  // namespace

SyntheticCapture::SyntheticCapture() : state_(std::make_shared<State>()) {}

SyntheticCapture::~SyntheticCapture() = default;

void SyntheticCapture::add_source(CaptureSource::Kind kind, std::uint64_t id, std::uint32_t width,
                                  std::uint32_t height, std::chrono::milliseconds interval) {
  {
    std::lock_guard lock(state_->mutex);
    auto [it, added] = state_->sources.try_emplace({kind, id});
    Source& s = it->second;
    if (added) s.serial = state_->next_serial++;
    s.width = width;
    s.height = height;
    s.interval = interval;
    if (interval != Clock::duration::zero()) {
      // A timed source has its first image at once.
      s.sequence += 1;
      s.next_at = Clock::now() + interval;
    }
  }
  state_->changed.notify_all();
}

bool SyntheticCapture::resize_source(CaptureSource::Kind kind, std::uint64_t id,
                                     std::uint32_t width, std::uint32_t height) {
  std::lock_guard lock(state_->mutex);
  auto it = state_->sources.find({kind, id});
  if (it == state_->sources.end()) return false;
  it->second.width = width;
  it->second.height = height;
  return true;
}

bool SyntheticCapture::remove_source(CaptureSource::Kind kind, std::uint64_t id) {
  bool removed = false;
  {
    std::lock_guard lock(state_->mutex);
    removed = state_->sources.erase({kind, id}) != 0;
  }
  state_->changed.notify_all();
  return removed;
}

bool SyntheticCapture::set_paused(CaptureSource::Kind kind, std::uint64_t id, bool paused) {
  {
    std::lock_guard lock(state_->mutex);
    auto it = state_->sources.find({kind, id});
    if (it == state_->sources.end()) return false;
    Source& s = it->second;
    // A resumed timed source makes its next image at once, not the images it missed.
    if (s.paused && !paused) s.next_at = Clock::now();
    s.paused = paused;
  }
  state_->changed.notify_all();
  return true;
}

std::vector<CaptureSource> SyntheticCapture::open_sessions() const {
  std::lock_guard lock(state_->mutex);
  std::vector<CaptureSource> out;
  for (const auto& [number, source] : state_->sessions) out.push_back(source);
  return out;
}

Result<std::unique_ptr<CaptureSession>> SyntheticCapture::open(const CaptureSource& source) {
  std::lock_guard lock(state_->mutex);
  const Key key{source.kind, source.id};
  auto it = state_->sources.find(key);
  if (it == state_->sources.end()) return tl::unexpected(gone(key));
  const std::uint64_t number = state_->next_session++;
  state_->sessions.emplace_back(number, source);
  return std::make_unique<SyntheticSession>(state_, key, it->second.serial, number);
}

}  // namespace platform
