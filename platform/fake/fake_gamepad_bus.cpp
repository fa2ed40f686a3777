#include "platform/fake/fake_gamepad_bus.h"

#include <utility>

namespace platform {

class FakeGamepadBus::Target final : public GamepadTarget {
 public:
  Target(std::shared_ptr<FakeGamepadBus> bus, std::size_t index)
      : bus_(std::move(bus)), index_(index) {}
  ~Target() override {
    std::lock_guard lock(bus_->mutex_);
    bus_->pads_[index_].plugged_in = false;
  }

  Result<void> wait_ready() override {
    std::lock_guard lock(bus_->mutex_);
    if (bus_->wait_ready_failure_) return tl::unexpected(*bus_->wait_ready_failure_);
    bus_->pads_[index_].ready = true;
    return {};
  }

  Result<void> submit(const Xbox360Report& report) override {
    std::lock_guard lock(bus_->mutex_);
    if (bus_->submit_failure_) return tl::unexpected(*bus_->submit_failure_);
    auto& pad = bus_->pads_[index_];
    if (!pad.plugged_in) {
      return tl::unexpected(Error{ErrorKind::NotFound, "not plugged in"});
    }
    pad.reports.push_back(report);
    return {};
  }

  Result<void> unplug() override {
    std::lock_guard lock(bus_->mutex_);
    if (bus_->unplug_failure_) return tl::unexpected(*bus_->unplug_failure_);
    bus_->pads_[index_].plugged_in = false;
    return {};
  }

 private:
  std::shared_ptr<FakeGamepadBus> bus_;
  std::size_t index_;
};

class FakeGamepadBus::Connection final : public GamepadBusConnection {
 public:
  explicit Connection(std::shared_ptr<FakeGamepadBus> bus) : bus_(std::move(bus)) {}
  ~Connection() override {
    std::lock_guard lock(bus_->mutex_);
    --bus_->open_connections_;
  }

  Result<std::unique_ptr<GamepadTarget>> plug_in_xbox360(std::uint16_t vendor_id,
                                                         std::uint16_t product_id) override {
    std::lock_guard lock(bus_->mutex_);
    if (bus_->plug_in_failure_) return tl::unexpected(*bus_->plug_in_failure_);
    bus_->pads_.push_back({vendor_id, product_id, true, false, {}});
    return std::make_unique<Target>(bus_, bus_->pads_.size() - 1);
  }

 private:
  std::shared_ptr<FakeGamepadBus> bus_;
};

void FakeGamepadBus::fail_connect(std::optional<Error> error) {
  std::lock_guard lock(mutex_);
  connect_failure_ = std::move(error);
}
void FakeGamepadBus::fail_plug_in(std::optional<Error> error) {
  std::lock_guard lock(mutex_);
  plug_in_failure_ = std::move(error);
}
void FakeGamepadBus::fail_wait_ready(std::optional<Error> error) {
  std::lock_guard lock(mutex_);
  wait_ready_failure_ = std::move(error);
}
void FakeGamepadBus::fail_submit(std::optional<Error> error) {
  std::lock_guard lock(mutex_);
  submit_failure_ = std::move(error);
}
void FakeGamepadBus::fail_unplug(std::optional<Error> error) {
  std::lock_guard lock(mutex_);
  unplug_failure_ = std::move(error);
}

std::vector<FakeGamepadBus::PadRecord> FakeGamepadBus::pads() const {
  std::lock_guard lock(mutex_);
  return pads_;
}

int FakeGamepadBus::open_connections() const {
  std::lock_guard lock(mutex_);
  return open_connections_;
}

Result<std::unique_ptr<GamepadBusConnection>> FakeGamepadBus::connect() {
  std::lock_guard lock(mutex_);
  if (connect_failure_) return tl::unexpected(*connect_failure_);
  ++open_connections_;
  return std::make_unique<Connection>(shared_from_this());
}

}  // namespace platform
