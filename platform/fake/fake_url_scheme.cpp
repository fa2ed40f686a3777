#include "platform/fake/fake_url_scheme.h"

namespace platform {

void FakeUrlScheme::fail_with(std::optional<Error> error) {
  std::lock_guard lock(mutex_);
  failure_ = std::move(error);
}

std::vector<UrlSchemeHandler> FakeUrlScheme::registered() const {
  std::lock_guard lock(mutex_);
  return registered_;
}

Result<void> FakeUrlScheme::register_handler(const UrlSchemeHandler& handler) {
  std::lock_guard lock(mutex_);
  if (failure_) return tl::unexpected(*failure_);
  registered_.push_back(handler);
  return {};
}

}  // namespace platform
