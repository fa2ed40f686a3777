#include "platform/linux/v4l2_cameras.h"

#include <fcntl.h>
#include <libv4l2.h>
#include <linux/videodev2.h>
#include <sys/mman.h>
#include <sys/select.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

namespace platform::v4l2 {
namespace {

constexpr std::uint32_t kBufferCount = 4;
// Frames larger than this are refused rather than trusted from the driver.
constexpr std::size_t kMaxFrameBytes = std::size_t(1) << 28;

Error errno_error(std::string_view what, int code = errno) {
  return Error{ErrorKind::Failed, fmt::format("{}: {}", what, std::strerror(code)), code};
}

int xioctl(int fd, unsigned long request, void* arg) {
  int result = 0;
  do {
    result = v4l2_ioctl(fd, request, arg);
  } while (result == -1 && errno == EINTR);
  return result;
}

bool is_capture_node(int fd, std::string& card) {
  v4l2_capability cap{};
  if (xioctl(fd, VIDIOC_QUERYCAP, &cap) != 0) return false;
  const std::uint32_t caps =
      (cap.capabilities & V4L2_CAP_DEVICE_CAPS) != 0 ? cap.device_caps : cap.capabilities;
  if ((caps & V4L2_CAP_VIDEO_CAPTURE) == 0 || (caps & V4L2_CAP_STREAMING) == 0) return false;
  card.assign(reinterpret_cast<const char*>(cap.card),
              strnlen(reinterpret_cast<const char*>(cap.card), sizeof(cap.card)));
  return true;
}

class V4l2Device final : public CameraDevice {
 public:
  explicit V4l2Device(int fd) : fd_(fd) {}
  ~V4l2Device() override {
    stop_streaming();
    v4l2_close(fd_);
  }

  bool is_open() const override { return fd_ >= 0; }

  Result<void> set_resolution(std::uint32_t width, std::uint32_t height) override {
    stop_streaming();
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    format.fmt.pix.width = width;
    format.fmt.pix.height = height;
    format.fmt.pix.pixelformat = V4L2_PIX_FMT_BGR24;
    format.fmt.pix.field = V4L2_FIELD_ANY;
    if (xioctl(fd_, VIDIOC_S_FMT, &format) != 0) return tl::unexpected(errno_error("VIDIOC_S_FMT"));
    if (format.fmt.pix.pixelformat != V4L2_PIX_FMT_BGR24) {
      return fail(ErrorKind::NotSupported, "the camera gives no BGR24 frames");
    }
    return start_streaming(format);
  }

  Result<bool> read(CameraPixels& frame, std::chrono::milliseconds timeout) override {
    if (!streaming_) {
      v4l2_format format{};
      format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      if (xioctl(fd_, VIDIOC_G_FMT, &format) != 0) {
        return tl::unexpected(errno_error("VIDIOC_G_FMT"));
      }
      if (auto started = set_resolution(format.fmt.pix.width, format.fmt.pix.height); !started) {
        return tl::unexpected(started.error());
      }
    }
    fd_set fds;
    FD_ZERO(&fds);
    FD_SET(fd_, &fds);
    timeval wait{};
    wait.tv_sec = timeout.count() / 1000;
    wait.tv_usec = (timeout.count() % 1000) * 1000;
    const int ready = select(fd_ + 1, &fds, nullptr, nullptr, &wait);
    if (ready == 0 || (ready < 0 && errno == EINTR)) return false;
    if (ready < 0) return tl::unexpected(errno_error("select"));

    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    if (xioctl(fd_, VIDIOC_DQBUF, &buffer) != 0) {
      if (errno == EAGAIN) return false;
      return tl::unexpected(errno_error("VIDIOC_DQBUF"));
    }
    const bool copied = copy_out(buffer, frame);
    if (xioctl(fd_, VIDIOC_QBUF, &buffer) != 0) return tl::unexpected(errno_error("VIDIOC_QBUF"));
    return copied;
  }

 private:
  struct Mapping {
    void* start = MAP_FAILED;
    std::size_t length = 0;
  };

  bool copy_out(const v4l2_buffer& buffer, CameraPixels& frame) const {
    if (buffer.index >= mappings_.size()) return false;
    const std::size_t needed = std::size_t(bytes_per_line_) * height_;
    if (needed == 0 || needed > kMaxFrameBytes || buffer.bytesused < needed ||
        needed > mappings_[buffer.index].length) {
      return false;
    }
    frame.cols = std::int32_t(width_);
    frame.rows = std::int32_t(height_);
    frame.step = std::size_t(width_) * 3;
    frame.data.resize(frame.step * height_);
    const auto* source = static_cast<const std::uint8_t*>(mappings_[buffer.index].start);
    for (std::uint32_t row = 0; row < height_; ++row) {
      std::memcpy(frame.data.data() + row * frame.step, source + std::size_t(row) * bytes_per_line_,
                  frame.step);
    }
    return true;
  }

  Result<void> start_streaming(const v4l2_format& format) {
    width_ = format.fmt.pix.width;
    height_ = format.fmt.pix.height;
    bytes_per_line_ = std::max<std::uint32_t>(format.fmt.pix.bytesperline, width_ * 3);
    v4l2_requestbuffers request{};
    request.count = kBufferCount;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    if (xioctl(fd_, VIDIOC_REQBUFS, &request) != 0) {
      return tl::unexpected(errno_error("VIDIOC_REQBUFS"));
    }
    for (std::uint32_t i = 0; i < std::min(request.count, kBufferCount * 2); ++i) {
      v4l2_buffer buffer{};
      buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      buffer.memory = V4L2_MEMORY_MMAP;
      buffer.index = i;
      if (xioctl(fd_, VIDIOC_QUERYBUF, &buffer) != 0) {
        return tl::unexpected(errno_error("VIDIOC_QUERYBUF"));
      }
      Mapping mapping{v4l2_mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_,
                                buffer.m.offset),
                      buffer.length};
      if (mapping.start == MAP_FAILED) return tl::unexpected(errno_error("mmap"));
      mappings_.push_back(mapping);
      if (xioctl(fd_, VIDIOC_QBUF, &buffer) != 0) return tl::unexpected(errno_error("VIDIOC_QBUF"));
    }
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (xioctl(fd_, VIDIOC_STREAMON, &type) != 0) {
      return tl::unexpected(errno_error("VIDIOC_STREAMON"));
    }
    streaming_ = true;
    return {};
  }

  void stop_streaming() {
    if (streaming_) {
      v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      xioctl(fd_, VIDIOC_STREAMOFF, &type);
      streaming_ = false;
    }
    for (const auto& mapping : mappings_) v4l2_munmap(mapping.start, mapping.length);
    if (!mappings_.empty()) {
      mappings_.clear();
      v4l2_requestbuffers request{};
      request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      request.memory = V4L2_MEMORY_MMAP;
      xioctl(fd_, VIDIOC_REQBUFS, &request);
    }
  }

  int fd_;
  bool streaming_ = false;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::uint32_t bytes_per_line_ = 0;
  std::vector<Mapping> mappings_;
};

class V4l2Cameras final : public CamerasFacility {
 public:
  Result<std::vector<CameraDeviceInfo>> devices() override {
    std::vector<CameraDeviceInfo> found;
    std::error_code error;
    std::filesystem::directory_iterator it("/dev", error);
    if (error) return fail(ErrorKind::Failed, fmt::format("/dev: {}", error.message()));
    for (const auto& entry : it) {
      const auto name = entry.path().filename().string();
      if (!name.starts_with("video")) continue;
      const int fd = v4l2_open(entry.path().c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) continue;
      std::string card;
      if (is_capture_node(fd, card)) found.push_back({card, entry.path().string()});
      v4l2_close(fd);
    }
    return found;
  }

  Result<std::unique_ptr<CameraDevice>> open(std::string_view link) override {
    // Only device nodes: a link names a node below /dev, never another file.
    const std::string path(link);
    if (!path.starts_with("/dev/video") || path.find("..") != std::string::npos) {
      return fail(ErrorKind::NotFound, fmt::format("{} is no camera", path));
    }
    const int fd = v4l2_open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return tl::unexpected(errno_error(path));
    std::string card;
    if (!is_capture_node(fd, card)) {
      v4l2_close(fd);
      return fail(ErrorKind::NotSupported, fmt::format("{} cannot capture video", path));
    }
    return std::unique_ptr<CameraDevice>(new V4l2Device(fd));
  }
};

}  // namespace

std::shared_ptr<CamerasFacility> make_cameras_facility() { return std::make_shared<V4l2Cameras>(); }

}  // namespace platform::v4l2
