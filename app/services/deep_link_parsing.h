#pragma once
// Which text is taken as a link of the "orvelxr" URL scheme: plain string and URL work, kept apart
// from the service so it can be checked on its own.

#include <QLatin1String>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

#include <tl/expected.hpp>

#include "app/core/error.h"

namespace app::services {

inline constexpr QLatin1String kUrlScheme{"orvelxr"};
/// Longer links are dropped unread: the two links the program knows are a few bytes long.
inline constexpr qsizetype kMaxDeepLinkBytes = 2048;

namespace deep_links {

/// The first argument that starts with the scheme and its colon, in any case.
std::optional<QString> link_argument(const QStringList& arguments);
/// The link of `text` when it is at most kMaxDeepLinkBytes long, parses strictly and has the
/// scheme; otherwise the reason, for the log.
core::Result<QUrl> accepted_link(const QString& text);

}  // namespace deep_links
}  // namespace app::services
