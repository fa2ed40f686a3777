#include "hands/hand_detection/camera.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <optional>
#include <span>
#include <thread>

#include <fmt/format.h>

#include "hands/hand_detection/log.h"
#include "shared/common_kox/logging/logging.h"

namespace hand_detection {
namespace {

using namespace std::chrono_literals;

constexpr std::array<std::string_view, 8> kIntegratedWords{"integrated", "facetime",     "built-in",
                                                           "builtin",    "built in",     "infrared",
                                                           "ir camera",  "windows hello"};
constexpr std::array<std::string_view, 3> kExternalWords{"usb", "uvc", "external"};
constexpr std::array<std::string_view, 2> kExternalBrands{"logitech", "elgato"};
constexpr std::array<std::string_view, 4> kGlassesWords{"xreal", "viture", "rokid",
                                                        "brilliant labs"};

struct CaptureMode {
  std::uint32_t width;
  std::uint32_t height;
};
constexpr std::array<CaptureMode, 3> kModes{{{1920, 1080}, {1280, 720}, {640, 480}}};
constexpr int kReadsPerMode = 8;
// A read answers within this wait, so a caller's stop request is seen soon.
constexpr auto kReadWait = 200ms;

std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  for (auto& c : lower) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return lower;
}

bool contains_any(std::string_view text, std::span<const std::string_view> words) {
  return std::any_of(words.begin(), words.end(),
                     [&](std::string_view w) { return text.find(w) != std::string_view::npos; });
}

/// A decimal u32, optionally with a leading "+".
std::optional<std::uint32_t> parse_index(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  std::uint32_t value = 0;
  const auto* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

/// The devices sorted by link, byte-wise and stable: index i opens entry i.
std::optional<std::vector<platform::CameraDeviceInfo>> sorted_devices(
    platform::CamerasFacility& facility) {
  auto devices = facility.devices();
  if (!devices) return std::nullopt;
  std::stable_sort(devices->begin(), devices->end(),
                   [](const auto& a, const auto& b) { return a.link < b.link; });
  return std::move(*devices);
}

std::vector<std::uint32_t> usb_order() {
  const auto cameras = list_cameras();
  if (cameras.empty()) {
    std::vector<std::uint32_t> order;
    for (std::uint32_t i = 1; i <= 15; ++i) order.push_back(i);
    order.push_back(0);
    return order;
  }
  std::vector<std::uint32_t> first;
  std::vector<std::uint32_t> rest;
  const bool any_external =
      std::any_of(cameras.begin(), cameras.end(), [](const auto& c) { return c.external; });
  for (const auto& camera : cameras) {
    const bool leads = any_external ? camera.external : !is_integrated_camera_name(camera.name);
    (leads ? first : rest).push_back(camera.index);
  }
  if (!any_external) {
    std::stable_partition(first.begin(), first.end(), [](std::uint32_t i) { return i != 0; });
  }
  first.insert(first.end(), rest.begin(), rest.end());
  return first;
}

std::uint32_t frame_area(const platform::CameraPixels& frame) {
  const std::uint64_t area = std::uint64_t(std::max(frame.rows, 0)) * std::uint64_t(frame.cols);
  return std::uint32_t(std::min<std::uint64_t>(area, std::numeric_limits<std::uint32_t>::max()));
}

struct ModeChoice {
  CaptureMode requested{};
  std::int32_t cols = 0;
  std::int32_t rows = 0;
};

ModeChoice choose_mode(platform::CameraDevice& device) {
  ModeChoice best;
  std::uint32_t best_area = 0;
  for (const auto mode : kModes) {
    if (!device.set_resolution(mode.width, mode.height)) continue;
    std::this_thread::sleep_for(150ms);
    platform::CameraPixels frame;
    bool valid = false;
    for (int read = 0; read < kReadsPerMode; ++read) {
      auto got = device.read(frame, kReadWait);
      if (!got) break;
      if (*got && !frame.data.empty() && frame.rows != 0 && frame.cols > 0) {
        valid = true;
        break;
      }
      std::this_thread::sleep_for(40ms);
    }
    if (!valid) continue;
    const auto area = frame_area(frame);
    if (area > best_area) {
      best_area = area;
      best = {mode, frame.cols, frame.rows};
    }
    if (mode.width >= 1280 && frame.cols >= 1280) break;
  }
  if (best.cols != 0) {
    (void)device.set_resolution(best.requested.width, best.requested.height);
    std::this_thread::sleep_for(100ms);
  }
  return best;
}

}  // namespace

bool is_integrated_camera_name(std::string_view name) {
  return contains_any(ascii_lower(name), kIntegratedWords);
}

bool is_external_camera_name(std::string_view name) {
  if (is_integrated_camera_name(name)) return false;
  const auto lower = ascii_lower(name);
  if (contains_any(lower, kExternalWords)) return true;
  if (std::any_of(kExternalBrands.begin(), kExternalBrands.end(),
                  [&](std::string_view b) { return lower.starts_with(b); })) {
    return true;
  }
  return contains_any(lower, kGlassesWords);
}

std::vector<CameraEntry> list_cameras() {
  auto devices = sorted_devices(*platform::cameras_facility());
  std::vector<CameraEntry> entries;
  if (!devices) return entries;
  std::uint32_t index = 0;
  for (const auto& device : *devices) {
    entries.push_back({device.name, index++, is_external_camera_name(device.name)});
  }
  return entries;
}

std::vector<std::uint32_t> camera_candidates(std::string_view selector) {
  if (selector.empty()) return {0};
  if (auto index = parse_index(selector)) return {*index};
  for (std::string_view prefix : {std::string_view("/dev/video"), std::string_view("video")}) {
    if (selector.starts_with(prefix)) {
      if (auto index = parse_index(selector.substr(prefix.size()))) return {*index};
      return {0};
    }
  }
  if (ascii_lower(selector) == "usb") return usb_order();
  return {0};
}

HandResult<OpenedCamera> open_camera(std::string_view selector) {
  auto facility = platform::cameras_facility();
  for (const std::uint32_t index : camera_candidates(selector)) {
    // The order is read afresh per candidate, as opening by index does.
    auto devices = sorted_devices(*facility);
    if (!devices || index >= devices->size()) continue;
    auto device = facility->open((*devices)[index].link);
    if (!device) continue;
    if (!(*device)->is_open()) continue;  // "camera index {} did not open", dropped
    const auto mode = choose_mode(**device);
    camera_log()->info("Camera opened on index {} at {}x{}", index, mode.cols, mode.rows);
    return OpenedCamera{std::move(*device), std::uint32_t(std::max(mode.cols, 0)),
                        std::uint32_t(std::max(mode.rows, 0)), index};
  }
  return message_error(
      fmt::format("no camera opened for device {}; try another index or `usb`", selector));
}

HandResult<bool> read_frame(OpenedCamera& camera, CameraFrame& frame) {
  if (!camera.device) return false;
  platform::CameraPixels pixels{std::move(frame.data), frame.step, frame.rows, frame.cols};
  auto got = camera.device->read(pixels, kReadWait);
  frame.data = std::move(pixels.data);
  if (!got) return vision_error(got.error().text);
  if (*got) {
    frame.step = pixels.step;
    frame.rows = pixels.rows;
    frame.cols = pixels.cols;
    frame.channels = 3;
  }
  return *got;
}

std::vector<std::uint8_t> frame_to_rgba(const CameraFrame& frame) {
  std::vector<std::uint8_t> rgba;
  if (frame.rows < 1 || frame.cols < 1) return rgba;
  const std::size_t cols = std::size_t(frame.cols);
  rgba.reserve(std::size_t(frame.rows) * cols * 4);
  for (std::size_t r = 0; r < std::size_t(frame.rows); ++r) {
    const std::size_t start = r * frame.step;
    if (start + cols * 3 > frame.data.size() || start + cols * 3 < start) break;
    const std::uint8_t* row = frame.data.data() + start;
    for (std::size_t c = 0; c < cols; ++c) {
      rgba.push_back(row[c * 3 + 2]);
      rgba.push_back(row[c * 3 + 1]);
      rgba.push_back(row[c * 3]);
      rgba.push_back(255);
    }
  }
  return rgba;
}

}  // namespace hand_detection
