#pragma once
// What the driver tests share: a fake HID backend in place of the process's one, the log lines
// of the driver loggers, and loopback TCP listeners that stand in for network peers.

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include "glasses/glasses_drivers/hidapi_wrapper.h"
#include "glasses/glasses_drivers/hidapi_wrapper/fake.h"
#include "platform/fake/fake_usb_devices.h"
#include "shared/common_kox/logging/logging.h"

namespace glasses_drivers::test_support {

/// Collects the lines the named loggers write, as "logger|level|text", with debug switched on.
class LogCapture {
 public:
  explicit LogCapture(std::vector<std::string> loggers)
      : sink_(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(256)),
        loggers_(std::move(loggers)) {
    sink_->set_pattern("%n|%l|%v");
    common_kox::logging::sinks().add_sink(sink_);
    for (const auto& name : loggers_) {
      auto logger = common_kox::logging::logger(name);
      levels_.push_back(logger->level());
      logger->set_level(spdlog::level::debug);
    }
  }
  ~LogCapture() {
    common_kox::logging::sinks().remove_sink(sink_);
    for (std::size_t i = 0; i < loggers_.size(); ++i) {
      common_kox::logging::logger(loggers_[i])->set_level(levels_[i]);
    }
  }
  std::vector<std::string> lines() const {
    auto lines = sink_->last_formatted();
    for (auto& line : lines) {
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    }
    return lines;
  }

 private:
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_;
  std::vector<std::string> loggers_;
  std::vector<spdlog::level::level_enum> levels_;
};

/// A fixture whose fake HID backend and fake USB bus are the process's for the test.
class FakeHidTest : public ::testing::Test {
 protected:
  FakeHidTest()
      : backend_(std::make_shared<hidapi_wrapper::fake::FakeHidBackend>()),
        scope_(std::shared_ptr<hidapi_wrapper::HidBackend>(backend_)),
        usb_(std::make_shared<platform::FakeUsbFacility>()),
        previous_usb_(platform::set_usb_facility(usb_)) {}
  ~FakeHidTest() override { platform::set_usb_facility(previous_usb_); }

  std::shared_ptr<hidapi_wrapper::fake::FakeHidDevice> add(
      std::uint16_t vendor_id, std::uint16_t product_id, std::int32_t interface_number = 0,
      std::optional<std::string> product = std::nullopt) {
    const std::string path = "/dev/hidraw" + std::to_string(next_path_++);
    return backend_->add_device(
        hidapi_wrapper::fake::device_info(vendor_id, product_id, interface_number, path, product));
  }

  std::shared_ptr<hidapi_wrapper::fake::FakeHidBackend> backend_;
  hidapi_wrapper::ScopedHidBackend scope_;
  std::shared_ptr<platform::FakeUsbFacility> usb_;
  std::shared_ptr<platform::UsbFacility> previous_usb_;
  int next_path_ = 0;
};

/// A TCP listener on 127.0.0.1 with a free port; `accept_one` takes one waiting connection.
class LoopbackListener {
 public:
  LoopbackListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 4);
    socklen_t length = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length);
    port_ = ntohs(a.sin_port);
  }
  ~LoopbackListener() {
    for (int c : accepted_) ::close(c);
    if (fd_ >= 0) ::close(fd_);
  }
  std::uint16_t port() const { return port_; }
  /// Stops listening: a later connection to the port is refused.
  void close() {
    ::close(fd_);
    fd_ = -1;
  }
  /// True when a connection waits to be accepted.
  bool has_pending() const {
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
  }
  int accept_one() {
    const int c = ::accept(fd_, nullptr, nullptr);
    if (c >= 0) accepted_.push_back(c);
    return c;
  }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::vector<int> accepted_;
};

/// A port on 127.0.0.1 that nothing listens on.
inline std::uint16_t closed_port() {
  LoopbackListener l;
  const auto port = l.port();
  l.close();
  return port;
}

}  // namespace glasses_drivers::test_support
