#include "app/core/locator.h"

#include <cstdio>
#include <cstdlib>

namespace app::core {

Locator& Locator::instance() {
  static Locator locator;
  return locator;
}

void Locator::put(std::type_index type, std::shared_ptr<void> service, const QString& name) {
  std::lock_guard lock(mutex_);
  if (services_.count(type) != 0) {
    std::fprintf(stderr, "service registered twice: %s\n", qPrintable(name));
    std::abort();
  }
  services_.emplace(type, std::move(service));
  added_.push_back(type);
  order_.push_back(name);
}

std::shared_ptr<void> Locator::lookup(std::type_index type) const {
  std::lock_guard lock(mutex_);
  const auto it = services_.find(type);
  return it == services_.end() ? nullptr : it->second;
}

QStringList Locator::order() const {
  std::lock_guard lock(mutex_);
  return order_;
}

void Locator::missing(const char* type) {
  std::fprintf(stderr, "service not registered: %s\n", type);
  std::abort();
}

void Locator::clear() {
  for (;;) {
    std::shared_ptr<void> last;
    {
      std::lock_guard lock(mutex_);
      if (added_.empty()) return;
      last = std::move(services_.extract(added_.back()).mapped());
      added_.pop_back();
      order_.pop_back();
    }
    // Ended outside the lock: a service's end may still fetch one registered before it, and
    // other threads may go on asking.
    last.reset();
  }
}

}  // namespace app::core
