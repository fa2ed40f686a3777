#pragma once
// The update service's address as this build was made with ("" when the build has none).

#include <QString>

namespace app::services::update {

QString built_update_service();

}  // namespace app::services::update
