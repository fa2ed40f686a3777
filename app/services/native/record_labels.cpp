#include "app/services/native/record_labels.h"

#include "app/services/localized_text.h"

namespace app::services::native {

QString resolution_label(common_kox::data::Resolution resolution) {
  if (resolution == common_kox::data::Resolution::Captured) {
    return localized("arResolutionCaptured", "Captured");
  }
  const auto text = common_kox::data::to_string_value(resolution);
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace app::services::native
