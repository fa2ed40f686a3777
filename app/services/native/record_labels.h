#pragma once
// The labels the screens show for values of the shared records.

#include <QString>

#include "shared/common_kox/data/resolution.h"

namespace app::services::native {

/// "480p" … "4320p"; the captured source's own size reads in the display language.
QString resolution_label(common_kox::data::Resolution resolution);

}  // namespace app::services::native
