#include "platform/fake/fake_cameras.h"

#include <algorithm>
#include <thread>

#include <fmt/format.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

namespace platform {

struct FakeCameras::State {
  struct Entry {
    FakeCameraScript script;
    std::vector<CameraSize> requests;
    std::uint64_t frames = 0;
  };
  mutable std::mutex mutex;
  std::vector<Entry> entries;
  std::optional<std::string> listing_failure;
  std::vector<std::string> open_requests;
  std::size_t open_devices = 0;

  Entry* find(std::string_view link) {
    auto it = std::find_if(entries.begin(), entries.end(),
                           [&](const Entry& e) { return e.script.info.link == link; });
    return it == entries.end() ? nullptr : &*it;
  }
  const Entry* find(std::string_view link) const { return const_cast<State*>(this)->find(link); }
};

namespace {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
};

std::optional<Picture> load_picture(const std::string& path) {
  int w = 0, h = 0, n = 0;
  stbi_uc* pixels = stbi_load(path.c_str(), &w, &h, &n, 3);
  if (pixels == nullptr) return std::nullopt;
  Picture picture{w, h, std::vector<std::uint8_t>(pixels, pixels + std::size_t(w) * h * 3)};
  stbi_image_free(pixels);
  return picture;
}

void fill_from_picture(CameraPixels& frame, const Picture& picture) {
  for (std::int32_t y = 0; y < frame.rows; ++y) {
    const auto sy = std::size_t(y) * picture.height / frame.rows;
    std::uint8_t* row = frame.data.data() + std::size_t(y) * frame.step;
    for (std::int32_t x = 0; x < frame.cols; ++x) {
      const auto sx = std::size_t(x) * picture.width / frame.cols;
      const std::uint8_t* rgb = picture.rgb.data() + (sy * picture.width + sx) * 3;
      row[x * 3] = rgb[2];
      row[x * 3 + 1] = rgb[1];
      row[x * 3 + 2] = rgb[0];
    }
  }
}

void fill_pattern(CameraPixels& frame, std::uint64_t number) {
  for (std::int32_t y = 0; y < frame.rows; ++y) {
    std::uint8_t* row = frame.data.data() + std::size_t(y) * frame.step;
    for (std::int32_t x = 0; x < frame.cols; ++x) {
      const auto px = fake_camera_pixel(std::uint32_t(x), std::uint32_t(y), number);
      std::copy(px.begin(), px.end(), row + x * 3);
    }
  }
}

}  // namespace

std::array<std::uint8_t, 3> fake_camera_pixel(std::uint32_t x, std::uint32_t y,
                                              std::uint64_t frame) {
  // A diagonal gradient drifting right, with a light square that sweeps across the picture.
  const auto shift = std::uint32_t(frame % 256);
  const auto square_x = std::uint32_t((frame * 8) % 1024);
  const bool in_square = x >= square_x && x < square_x + 96 && y >= 96 && y < 192;
  if (in_square) return {230, 230, 240};
  return {std::uint8_t((x + shift) & 0xFF), std::uint8_t(y & 0xFF),
          std::uint8_t(((x + y) / 4) & 0xFF)};
}

std::function<std::optional<CameraSize>(CameraSize)> delivers_only(CameraSize size) {
  return [size](CameraSize) { return std::optional<CameraSize>(size); };
}

class FakeCameras::Device final : public CameraDevice {
 public:
  Device(std::shared_ptr<State> state, const FakeCameraScript& script)
      : state_(std::move(state)),
        link_(script.info.link),
        size_(script.initial_size),
        pending_empty_(script.empty_reads_after_change) {
    for (const auto& path : script.image_files) {
      if (auto picture = load_picture(path)) pictures_.push_back(std::move(*picture));
    }
    ++state_->open_devices;
  }
  ~Device() override {
    std::lock_guard lock(state_->mutex);
    --state_->open_devices;
  }

  bool is_open() const override {
    std::lock_guard lock(state_->mutex);
    const auto* entry = state_->find(link_);
    return entry != nullptr && !entry->script.reports_closed;
  }

  Result<void> set_resolution(std::uint32_t width, std::uint32_t height) override {
    std::lock_guard lock(state_->mutex);
    auto* entry = state_->find(link_);
    if (entry == nullptr) return fail(ErrorKind::NotFound, "the fake camera is gone");
    entry->requests.push_back({width, height});
    const CameraSize requested{width, height};
    auto delivered = entry->script.deliver ? entry->script.deliver(requested)
                                           : std::optional<CameraSize>(requested);
    if (!delivered) {
      return fail(ErrorKind::Failed, fmt::format("the fake camera refuses {}x{}", width, height));
    }
    size_ = *delivered;
    pending_empty_ = entry->script.empty_reads_after_change;
    return {};
  }

  Result<bool> read(CameraPixels& frame, std::chrono::milliseconds timeout) override {
    std::chrono::milliseconds interval{0};
    bool stalls = false;
    {
      std::lock_guard lock(state_->mutex);
      auto* entry = state_->find(link_);
      if (entry == nullptr) return fail(ErrorKind::NotFound, "the fake camera is gone");
      const auto& script = entry->script;
      if (script.read_error) return fail(ErrorKind::Failed, *script.read_error);
      if (script.reports_closed) return false;
      if (!script.stalls && pending_empty_ > 0) {
        --pending_empty_;
        return false;
      }
      stalls = script.stalls;
      interval = script.frame_interval;
    }
    if (stalls) {
      std::this_thread::sleep_for(timeout);
      return false;
    }
    const auto now = std::chrono::steady_clock::now();
    const auto due = last_frame_ + interval;
    if (due > now) {
      if (due - now > timeout) {
        std::this_thread::sleep_for(timeout);
        return false;
      }
      std::this_thread::sleep_until(due);
    }
    std::lock_guard lock(state_->mutex);
    auto* entry = state_->find(link_);
    if (entry == nullptr) return fail(ErrorKind::NotFound, "the fake camera is gone");
    last_frame_ = std::chrono::steady_clock::now();
    frame.cols = std::int32_t(std::min<std::uint32_t>(size_.width, 1u << 14));
    frame.rows = std::int32_t(std::min<std::uint32_t>(size_.height, 1u << 14));
    frame.step = std::size_t(frame.cols) * 3;
    frame.data.resize(frame.step * std::size_t(frame.rows));
    if (pictures_.empty()) {
      fill_pattern(frame, number_);
    } else {
      fill_from_picture(frame, pictures_[number_ % pictures_.size()]);
    }
    ++number_;
    ++entry->frames;
    return true;
  }

 private:
  std::shared_ptr<State> state_;
  std::string link_;
  CameraSize size_;
  std::size_t pending_empty_;
  std::uint64_t number_ = 0;
  std::chrono::steady_clock::time_point last_frame_{};
  std::vector<Picture> pictures_;
};

FakeCameras::FakeCameras() : state_(std::make_shared<State>()) {}

FakeCameras::FakeCameras(std::vector<FakeCameraScript> devices) : FakeCameras() {
  set_devices(std::move(devices));
}

void FakeCameras::set_devices(std::vector<FakeCameraScript> devices) {
  std::lock_guard lock(state_->mutex);
  state_->entries.clear();
  for (auto& script : devices) state_->entries.push_back({std::move(script), {}, 0});
}

void FakeCameras::fail_listing(std::optional<std::string> message) {
  std::lock_guard lock(state_->mutex);
  state_->listing_failure = std::move(message);
}

void FakeCameras::update(const std::string& link,
                         const std::function<void(FakeCameraScript&)>& change) {
  std::lock_guard lock(state_->mutex);
  if (auto* entry = state_->find(link)) change(entry->script);
}

std::vector<std::string> FakeCameras::open_requests() const {
  std::lock_guard lock(state_->mutex);
  return state_->open_requests;
}

std::vector<CameraSize> FakeCameras::resolution_requests(const std::string& link) const {
  std::lock_guard lock(state_->mutex);
  const auto* entry = state_->find(link);
  return entry == nullptr ? std::vector<CameraSize>{} : entry->requests;
}

std::uint64_t FakeCameras::frames_delivered(const std::string& link) const {
  std::lock_guard lock(state_->mutex);
  const auto* entry = state_->find(link);
  return entry == nullptr ? 0 : entry->frames;
}

std::size_t FakeCameras::open_devices() const {
  std::lock_guard lock(state_->mutex);
  return state_->open_devices;
}

Result<std::vector<CameraDeviceInfo>> FakeCameras::devices() {
  std::lock_guard lock(state_->mutex);
  if (state_->listing_failure) return fail(ErrorKind::Failed, *state_->listing_failure);
  std::vector<CameraDeviceInfo> infos;
  for (const auto& entry : state_->entries) infos.push_back(entry.script.info);
  return infos;
}

Result<std::unique_ptr<CameraDevice>> FakeCameras::open(std::string_view link) {
  std::lock_guard lock(state_->mutex);
  state_->open_requests.emplace_back(link);
  const auto* entry = state_->find(link);
  if (entry == nullptr) return fail(ErrorKind::NotFound, fmt::format("no fake camera {}", link));
  if (entry->script.open_error) return fail(ErrorKind::Failed, *entry->script.open_error);
  return std::unique_ptr<CameraDevice>(new Device(state_, entry->script));
}

std::shared_ptr<FakeCameras> make_default_fake_cameras() {
  FakeCameraScript script;
  script.info = {"Fake USB Camera", "/dev/video0"};
  script.deliver = delivers_only({1280, 720});
  script.initial_size = {1280, 720};
  script.frame_interval = std::chrono::milliseconds(33);
  return std::make_shared<FakeCameras>(std::vector{std::move(script)});
}

}  // namespace platform
