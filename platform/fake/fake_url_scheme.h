#pragma once
// A URL-scheme registry in memory: a test reads what was registered and makes registering fail.

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/url_scheme.h"

namespace platform {

class FakeUrlScheme final : public UrlScheme {
 public:
  void fail_with(std::optional<Error> error);
  /// Every successful registration, oldest first.
  std::vector<UrlSchemeHandler> registered() const;

  Result<void> register_handler(const UrlSchemeHandler& handler) override;

 private:
  mutable std::mutex mutex_;
  std::optional<Error> failure_;
  std::vector<UrlSchemeHandler> registered_;
};

}  // namespace platform
