#include "app/core/locator.h"

#include <cstdio>
#include <cstdlib>

namespace app::core {

Locator& Locator::instance() {
  static Locator locator;
  return locator;
}

void Locator::put(std::type_index type, std::shared_ptr<void> service, const QString& name) {
  if (services_.count(type) != 0) {
    std::fprintf(stderr, "service registered twice: %s\n", qPrintable(name));
    std::abort();
  }
  services_.emplace(type, std::move(service));
  added_.push_back(type);
  order_.push_back(name);
}

void* Locator::lookup(std::type_index type) const {
  const auto it = services_.find(type);
  return it == services_.end() ? nullptr : it->second.get();
}

void Locator::missing(const char* type) {
  std::fprintf(stderr, "service not registered: %s\n", type);
  std::abort();
}

void Locator::clear() {
  for (auto it = added_.rbegin(); it != added_.rend(); ++it) services_.erase(*it);
  added_.clear();
  order_.clear();
}

}  // namespace app::core
