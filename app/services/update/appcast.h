#pragma once
// The update feed: an RSS document with one item per release, and the choice of the release to
// install. Only items for Linux that carry a package address, its length and its signature count;
// nothing older than or equal to the running version is offered.

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

#include "app/core/error.h"
#include "app/services/update/update_status.h"

namespace app::services::update {

/// The feed's items in document order; fails on text that is not a feed.
core::Result<std::vector<ReleaseItem>> parse_appcast(const QByteArray& xml);

/// Compares dotted versions ("1.10.2" > "1.9"): negative, zero or positive. Parts that are not
/// numbers compare as text; missing parts count as 0.
int compare_versions(const QString& a, const QString& b);

/// Whether `item` may be installed at all: Linux (or no os), an allowed package address, a
/// positive length and a signature.
bool installable(const ReleaseItem& item);

/// The newest installable item newer than `current`, or none.
std::optional<ReleaseItem> newest_update(const std::vector<ReleaseItem>& items,
                                         const QString& current);

}  // namespace app::services::update
