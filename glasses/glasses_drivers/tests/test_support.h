#pragma once
// What the driver tests share besides the shared test support: a fake HID backend in place of
// the process's one, and loopback TCP listeners that stand in for network peers.

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "glasses/glasses_drivers/hidapi_wrapper.h"
#include "glasses/glasses_drivers/hidapi_wrapper/fake.h"
#include "platform/fake/fake_usb_devices.h"
#include "shared/common_kox/logging/logging.h"
#include "shared/test_support/log_capture.h"
#include "shared/test_support/scoped_facility.h"

namespace glasses_drivers::test_support {

/// Captures every module logger's lines; the named ones write debug lines too.
using ::test_support::LogCapture;

/// A fixture whose fake HID backend and fake USB bus are the process's for the test.
class FakeHidTest : public ::testing::Test {
 protected:
  FakeHidTest()
      : backend_(std::make_shared<hidapi_wrapper::fake::FakeHidBackend>()),
        scope_(std::shared_ptr<hidapi_wrapper::HidBackend>(backend_)),
        usb_(std::make_shared<platform::FakeUsbFacility>()),
        usb_scope_(platform::set_usb_facility, usb_) {}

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
  ::test_support::ScopedFacility<platform::UsbFacility> usb_scope_;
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
