#include "platform/linux/uinput_gamepad.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <linux/input.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <fmt/format.h>

namespace platform::uinput {
namespace {

using Kind = ErrorKind;

Error system_error(int code) {
  return {Kind::Failed, fmt::format("system error: {} ({})", std::strerror(code), code)};
}

Error open_error(int code) {
  if (code == ENOENT || code == ENODEV || code == ENXIO) return {Kind::NotFound, "bus not found"};
  if (code == EACCES || code == EPERM) {
    return {Kind::Refused, fmt::format("bus access failed: {}", code)};
  }
  return system_error(code);
}

struct ButtonBit {
  std::uint16_t bit;
  std::uint16_t key;
};

// The kernel's Xbox 360 mapping; the d-pad is the hat below.
constexpr ButtonBit kButtons[] = {
    {xbox360_button::kA, BTN_A},
    {xbox360_button::kB, BTN_B},
    {xbox360_button::kX, BTN_X},
    {xbox360_button::kY, BTN_Y},
    {xbox360_button::kLeftShoulder, BTN_TL},
    {xbox360_button::kRightShoulder, BTN_TR},
    {xbox360_button::kBack, BTN_SELECT},
    {xbox360_button::kStart, BTN_START},
    {xbox360_button::kGuide, BTN_MODE},
    {xbox360_button::kLeftThumb, BTN_THUMBL},
    {xbox360_button::kRightThumb, BTN_THUMBR},
};

int hat(bool negative, bool positive) { return (positive ? 1 : 0) - (negative ? 1 : 0); }

// evdev's vertical axes grow downwards; -1 - v maps the full range without overflow.
std::int32_t down_positive(std::int16_t up_positive) { return -1 - std::int32_t{up_positive}; }

int open_node(const std::string& path) {
  return ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
}

class UinputTarget final : public GamepadTarget {
 public:
  explicit UinputTarget(int fd) : fd_(fd) {}
  ~UinputTarget() override {
    if (created_) ioctl(fd_, UI_DEV_DESTROY);
    ::close(fd_);
  }

  Result<void> create(std::uint16_t vendor_id, std::uint16_t product_id) {
    auto check = [](int result) { return result >= 0; };
    bool ok = check(ioctl(fd_, UI_SET_EVBIT, EV_KEY)) && check(ioctl(fd_, UI_SET_EVBIT, EV_ABS)) &&
              check(ioctl(fd_, UI_SET_EVBIT, EV_SYN));
    for (const auto& button : kButtons) ok = ok && check(ioctl(fd_, UI_SET_KEYBIT, button.key));
    struct Axis {
      std::uint16_t code;
      std::int32_t min, max, fuzz, flat;
    };
    const Axis axes[] = {{ABS_X, -32768, 32767, 16, 128},
                         {ABS_Y, -32768, 32767, 16, 128},
                         {ABS_RX, -32768, 32767, 16, 128},
                         {ABS_RY, -32768, 32767, 16, 128},
                         {ABS_Z, 0, 255, 0, 0},
                         {ABS_RZ, 0, 255, 0, 0},
                         {ABS_HAT0X, -1, 1, 0, 0},
                         {ABS_HAT0Y, -1, 1, 0, 0}};
    for (const auto& axis : axes) {
      uinput_abs_setup setup{};
      setup.code = axis.code;
      setup.absinfo.minimum = axis.min;
      setup.absinfo.maximum = axis.max;
      setup.absinfo.fuzz = axis.fuzz;
      setup.absinfo.flat = axis.flat;
      ok = ok && check(ioctl(fd_, UI_SET_ABSBIT, axis.code)) &&
           check(ioctl(fd_, UI_ABS_SETUP, &setup));
    }
    uinput_setup device{};
    device.id.bustype = BUS_USB;
    device.id.vendor = vendor_id;
    device.id.product = product_id;
    device.id.version = 0x0110;
    std::snprintf(device.name, sizeof device.name, "%s", "Microsoft X-Box 360 pad");
    ok = ok && check(ioctl(fd_, UI_DEV_SETUP, &device));
    if (!ok) return tl::unexpected(system_error(errno));
    if (ioctl(fd_, UI_DEV_CREATE) < 0) {
      const int code = errno;
      if (code == ENOSPC) return tl::unexpected(Error{Kind::Busy, "no free slot"});
      return tl::unexpected(system_error(code));
    }
    created_ = true;
    return {};
  }

  // The device is ready once the kernel has given it its name in sysfs.
  Result<void> wait_ready() override {
    if (!created_) return tl::unexpected(Error{Kind::NotFound, "not plugged in"});
    char name[64];
    for (int attempt = 0; attempt < 50; ++attempt) {
      if (ioctl(fd_, UI_GET_SYSNAME(sizeof name), name) >= 0) return {};
      if (errno == EINVAL || errno == ENOTTY) return {};  // an older kernel cannot tell
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return tl::unexpected(Error{Kind::Timeout, "target not ready"});
  }

  Result<void> submit(const Xbox360Report& report) override {
    if (!created_) return tl::unexpected(Error{Kind::NotFound, "not plugged in"});
    std::vector<input_event> events;
    for (const auto& e : xbox360_events(report)) {
      input_event event{};
      event.type = e.type;
      event.code = e.code;
      event.value = e.value;
      events.push_back(event);
    }
    input_event sync{};
    sync.type = EV_SYN;
    sync.code = SYN_REPORT;
    events.push_back(sync);
    const auto bytes = events.size() * sizeof(input_event);
    const auto written = ::write(fd_, events.data(), bytes);
    if (written < 0) return tl::unexpected(system_error(errno));
    if (static_cast<std::size_t>(written) != bytes) return tl::unexpected(system_error(EIO));
    return {};
  }

  Result<void> unplug() override {
    if (!created_) return tl::unexpected(Error{Kind::NotFound, "not plugged in"});
    created_ = false;
    if (ioctl(fd_, UI_DEV_DESTROY) < 0) return tl::unexpected(system_error(errno));
    return {};
  }

 private:
  int fd_;
  bool created_ = false;
};

class UinputConnection final : public GamepadBusConnection {
 public:
  UinputConnection(std::string path, int fd) : path_(std::move(path)), spare_fd_(fd) {}
  ~UinputConnection() override {
    if (spare_fd_ >= 0) ::close(spare_fd_);
  }

  Result<std::unique_ptr<GamepadTarget>> plug_in_xbox360(std::uint16_t vendor_id,
                                                         std::uint16_t product_id) override {
    // One uinput descriptor is one device: the one opened by connect serves the first pad.
    int fd = std::exchange(spare_fd_, -1);
    if (fd < 0) fd = open_node(path_);
    if (fd < 0) return tl::unexpected(open_error(errno));
    auto target = std::make_unique<UinputTarget>(fd);
    if (auto created = target->create(vendor_id, product_id); !created) {
      return tl::unexpected(created.error());
    }
    return target;
  }

 private:
  std::string path_;
  int spare_fd_;
};

class UinputBus final : public GamepadBus {
 public:
  explicit UinputBus(std::string path) : path_(std::move(path)) {}

  Result<std::unique_ptr<GamepadBusConnection>> connect() override {
    const int fd = open_node(path_);
    if (fd < 0) return tl::unexpected(open_error(errno));
    return std::make_unique<UinputConnection>(path_, fd);
  }

 private:
  std::string path_;
};

}  // namespace

std::vector<PadEvent> xbox360_events(const Xbox360Report& report) {
  std::vector<PadEvent> events;
  for (const auto& button : kButtons) {
    events.push_back({EV_KEY, button.key, (report.buttons & button.bit) != 0 ? 1 : 0});
  }
  events.push_back({EV_ABS, ABS_X, report.thumb_lx});
  events.push_back({EV_ABS, ABS_Y, down_positive(report.thumb_ly)});
  events.push_back({EV_ABS, ABS_RX, report.thumb_rx});
  events.push_back({EV_ABS, ABS_RY, down_positive(report.thumb_ry)});
  events.push_back({EV_ABS, ABS_Z, report.left_trigger});
  events.push_back({EV_ABS, ABS_RZ, report.right_trigger});
  const auto pressed = [&](std::uint16_t bit) { return (report.buttons & bit) != 0; };
  events.push_back({EV_ABS, ABS_HAT0X,
                    hat(pressed(xbox360_button::kDpadLeft), pressed(xbox360_button::kDpadRight))});
  events.push_back({EV_ABS, ABS_HAT0Y,
                    hat(pressed(xbox360_button::kDpadUp), pressed(xbox360_button::kDpadDown))});
  return events;
}

std::shared_ptr<GamepadBus> make_gamepad_bus(std::string device_path) {
  return std::make_shared<UinputBus>(std::move(device_path));
}

}  // namespace platform::uinput
