#pragma once
// Per-user registration of the program that opens links of a URL scheme ("orvelxr://…").

#include <filesystem>
#include <memory>
#include <string>

#include "platform/error.h"

namespace platform {

/// The program that opens the links of one scheme.
struct UrlSchemeHandler {
  std::string scheme;                // lower-case letters, digits, "+", "-", "."; a letter first
  std::string name;                  // the program's name as the desktop shows it
  std::filesystem::path executable;  // absolute; started with the link as its one argument
};

/// The per-user registry of URL-scheme handlers.
class UrlScheme {
 public:
  virtual ~UrlScheme() = default;
  /// Makes `handler.executable` the user's handler of the scheme, replacing an earlier one.
  virtual Result<void> register_handler(const UrlSchemeHandler& handler) = 0;
};

/// The process's facility: the fake when use_fake_backends(), else the XDG one.
std::shared_ptr<UrlScheme> url_scheme();

/// Replaces the process's facility (tests inject a fake); nullptr goes back to the default.
/// Returns the replacement that was in place before, or nullptr.
std::shared_ptr<UrlScheme> set_url_scheme(std::shared_ptr<UrlScheme> scheme);

}  // namespace platform
