#pragma once
// The collectors of the usage events and their keys: settings of the build, each empty meaning
// that collector is off; tests point the addresses at a server of their own.

#include <QString>

#include <chrono>

namespace app::services::analytics {

struct MeasurementSettings {
  QString measurementId;
  QString apiSecret;
  /// The collector's base address, ending in "/"; requests go to "mp/collect" below it.
  QString baseUrl = QStringLiteral("https://www.google-analytics.com/");
};

struct ProductAnalyticsSettings {
  QString appKey;
  /// The collector chosen by the key's region; a test's own server when set.
  QString hostOverride;
  std::chrono::milliseconds period = std::chrono::seconds(60);
  int maxBatch = 25;
};

struct AnalyticsSettings {
  MeasurementSettings measurement;
  ProductAnalyticsSettings product;
};

AnalyticsSettings built_analytics_settings();

}  // namespace app::services::analytics
