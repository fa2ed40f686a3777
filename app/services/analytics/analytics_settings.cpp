#include "app/services/analytics/analytics_settings.h"

#ifndef ORVELXR_GA_MEASUREMENT_ID
#define ORVELXR_GA_MEASUREMENT_ID ""
#endif
#ifndef ORVELXR_GA_API_SECRET
#define ORVELXR_GA_API_SECRET ""
#endif
#ifndef ORVELXR_APTABASE_APP_KEY
#define ORVELXR_APTABASE_APP_KEY ""
#endif

namespace app::services::analytics {

AnalyticsSettings built_analytics_settings() {
  AnalyticsSettings settings;
  settings.measurement.measurementId = QStringLiteral(ORVELXR_GA_MEASUREMENT_ID);
  settings.measurement.apiSecret = QStringLiteral(ORVELXR_GA_API_SECRET);
  settings.product.appKey = QStringLiteral(ORVELXR_APTABASE_APP_KEY);
  return settings;
}

}  // namespace app::services::analytics
