#pragma once
// URL schemes the freedesktop way: a desktop entry "<scheme>.desktop" that handles the MIME type
// "x-scheme-handler/<scheme>" in $XDG_DATA_HOME/applications, made the user's default for it in
// [Default Applications] of $XDG_CONFIG_HOME/mimeapps.list.

#include <memory>
#include <string>
#include <string_view>

#include "platform/url_scheme.h"

namespace platform::xdg {

std::shared_ptr<UrlScheme> make_url_scheme();

/// The text of the desktop entry; an error when the path cannot be written into one.
Result<std::string> desktop_entry(const UrlSchemeHandler& handler);

/// `mimeapps` with `mime_type=desktop_id` under [Default Applications]; every other line stays
/// as it was.
std::string with_default_application(std::string_view mimeapps, std::string_view mime_type,
                                     std::string_view desktop_id);

}  // namespace platform::xdg
