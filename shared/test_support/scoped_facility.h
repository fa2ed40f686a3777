#pragma once
// Puts a replacement facility in place for one scope and restores the one before it, whatever the
// test does in between.

#include <memory>
#include <utility>

namespace test_support {

template <class Facility>
class ScopedFacility {
 public:
  /// `set` replaces the process's facility and returns the one that was in place before, as the
  /// platform's `set_…` functions do.
  using Setter = std::shared_ptr<Facility> (*)(std::shared_ptr<Facility>);
  ScopedFacility(Setter set, std::shared_ptr<Facility> replacement)
      : set_(set), replacement_(replacement), previous_(set(std::move(replacement))) {}
  ~ScopedFacility() { set_(std::move(previous_)); }
  ScopedFacility(const ScopedFacility&) = delete;
  ScopedFacility& operator=(const ScopedFacility&) = delete;

  Facility& operator*() const { return *replacement_; }
  Facility* operator->() const { return replacement_.get(); }
  const std::shared_ptr<Facility>& get() const { return replacement_; }

 private:
  Setter set_;
  std::shared_ptr<Facility> replacement_;
  std::shared_ptr<Facility> previous_;
};

/// `ScopedFacility scope{platform::set_monitor_facility, fake};` takes the facility type from the
/// setter.
template <class Facility, class Replacement>
ScopedFacility(std::shared_ptr<Facility> (*)(std::shared_ptr<Facility>),
               std::shared_ptr<Replacement>) -> ScopedFacility<Facility>;

}  // namespace test_support
