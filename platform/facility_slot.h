#pragma once
// The process-wide slot of one platform facility: a replacement a test put in place, else the
// fake or the real backend, each made at first use.

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/platform.h"

namespace platform::detail {

template <class Facility>
class FacilitySlot {
 public:
  using Factory = std::function<std::shared_ptr<Facility>()>;
  FacilitySlot(Factory make_fake, Factory make_real)
      : make_fake_(std::move(make_fake)), make_real_(std::move(make_real)) {}

  std::shared_ptr<Facility> get() {
    std::lock_guard lock(mutex_);
    if (replacement_) return replacement_;
    auto& made = use_fake_backends() ? fake_ : real_;
    if (!made) made = (use_fake_backends() ? make_fake_ : make_real_)();
    return made;
  }

  std::shared_ptr<Facility> replace(std::shared_ptr<Facility> facility) {
    std::lock_guard lock(mutex_);
    return std::exchange(replacement_, std::move(facility));
  }

 private:
  std::mutex mutex_;
  Factory make_fake_;
  Factory make_real_;
  std::shared_ptr<Facility> replacement_;
  std::shared_ptr<Facility> fake_;
  std::shared_ptr<Facility> real_;
};

}  // namespace platform::detail
