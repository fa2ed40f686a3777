// Usage events against a collector on 127.0.0.1, and the launch count.
#include <gtest/gtest.h>

#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include "app/services/analytics/analytics_service.h"
#include "app/services/analytics/user_feedback_service.h"
#include "app/services/native/testing/fake_native_core_api.h"
#include "app/services/storage_service.h"
#include "app/services/tests/local_http_server.h"
#include "app/services/tests/service_test_support.h"
#include "shared/test_support/temp_folder.h"

namespace app::services::analytics {
namespace {

using testing::events_until;
using testing::HttpExchange;
using testing::HttpReply;
using testing::LocalHttpServer;

struct AnalyticsFixture {
  test_support::TempFolder temp;
  std::shared_ptr<core::Preferences> preferences =
      std::make_shared<core::Preferences>(temp / "ui_preferences.json");
  LocalHttpServer collector{[](const HttpExchange&) { return HttpReply{204, {}}; }};
  QDateTime now = QDateTime::fromString("2026-12-27T05:00:00.000Z", Qt::ISODateWithMs);

  AnalyticsSettings settings() const {
    AnalyticsSettings s;
    s.measurement = {"G-ABCDEFGHIJ", "secret-of-twenty-two-c", collector.url("/")};
    return s;
  }
  std::unique_ptr<OrvelAnalyticsHandler> handler(AnalyticsSettings s) {
    return std::make_unique<OrvelAnalyticsHandler>(
        std::move(s), [this] { return preferences.get(); }, [this] { return now; });
  }
  std::vector<nlohmann::json> bodies() const {
    std::vector<nlohmann::json> out;
    for (const auto& r : collector.requests()) {
      if (r.target.startsWith("/mp/collect"))
        out.push_back(nlohmann::json::parse(r.body.toStdString()));
    }
    return out;
  }
};

TEST(Analytics, the_launch_event_carries_the_installations_id_in_the_fixed_key_order) {
  AnalyticsFixture f;
  auto first = f.handler(f.settings());
  first->init({});
  ASSERT_TRUE(first->initialised());
  const auto user_id = f.preferences->get_text("userId");
  ASSERT_TRUE(user_id && user_id->size() == 36);
  ASSERT_TRUE(events_until([&] { return f.bodies().size() == 1; }));
  const auto& request = f.collector.requests()[0];
  EXPECT_EQ(request.target,
            "/mp/collect?measurement_id=G-ABCDEFGHIJ&api_secret=secret-of-twenty-two-c");
  EXPECT_EQ(request.headers.value("content-type"), "application/json");
  const std::string expected =
      R"({"client_id":"linux","user_id":")" + user_id->toStdString() +
      R"(","events":[{"name":"app_launch","params":{"engagement_time_msec":0,"session_id":"2026-12-27T05:00:00.000Z","platform":"linux"}}]})";
  EXPECT_EQ(request.body.toStdString(), expected);
  // The secret goes into no log line.
  EXPECT_EQ(testing::log_mentions("secret-of-twenty-two-c"), 0);

  // A later run keeps the id.
  auto second = f.handler(f.settings());
  second->init({});
  EXPECT_EQ(second->session()->userId(), *user_id);
}

TEST(Analytics, reserved_names_are_dropped_and_engagement_is_whole_milliseconds) {
  AnalyticsFixture f;
  auto handler = f.handler(f.settings());
  handler->init({});
  f.now = f.now.addMSecs(2500);
  handler->sendEvent("screen_view", {});
  handler->sendEvent("first_open", {});
  handler->sendEvent("features", {{"feature", "steamVR"}, {"session_id", "mine"}});
  ASSERT_TRUE(events_until([&] { return f.bodies().size() == 2; }));
  const auto params = f.bodies()[1]["events"][0]["params"];
  EXPECT_EQ(f.bodies()[1]["events"][0]["name"], "features");
  EXPECT_EQ(params["engagement_time_msec"], 2500);
  EXPECT_TRUE(params["engagement_time_msec"].is_number_integer());
  EXPECT_EQ(params["session_id"], "mine");
}

TEST(Analytics, without_an_id_and_secret_nothing_is_sent_and_no_user_id_is_made) {
  AnalyticsFixture f;
  auto s = f.settings();
  s.measurement.apiSecret.clear();
  auto handler = f.handler(s);
  handler->init({});
  handler->sendEvent("features", {});
  EXPECT_FALSE(handler->initialised());
  EXPECT_FALSE(f.preferences->contains("userId"));
  QCoreApplication::processEvents();
  EXPECT_TRUE(f.collector.requests().empty());
}

TEST(Analytics, a_brand_is_reported_once_per_run_and_once_per_installation) {
  AnalyticsFixture f;
  auto s = f.settings();
  s.product.appKey = "A-US-1234567890";
  s.product.hostOverride = f.collector.url();
  auto handler = f.handler(s);
  handler->init({});
  native::testing::FakeNativeCoreApi api;
  StorageService storage(api);
  ASSERT_TRUE(storage.init(f.preferences));
  ArDevice air{"1", "XREAL Air", "XREAL", 1, 2, {}};
  ArDevice pro{"2", "XREAL Air 2 Pro", "XREAL", 1, 3, {}};
  {
    AnalyticsService service(*handler, &storage);
    service.logArDevice(air);
    service.logArDevice(pro);
  }
  AnalyticsService later_run(*handler, &storage);
  later_run.logArDevice(air);
  ASSERT_TRUE(events_until([&] { return f.bodies().size() == 4; }));
  QStringList names;
  for (const auto& b : f.bodies()) names << QString::fromStdString(b["events"][0]["name"]);
  EXPECT_EQ(names, QStringList({"app_launch", "ar_devices", "ar_brands", "ar_devices"}));
  EXPECT_TRUE(storage.isLogged("brand_XREAL"));
  EXPECT_TRUE(storage.isLogged("aptabase_brand_XREAL"));

  // The product collector got "ar_devices" twice and "ar_brands" once, in one batch.
  EXPECT_EQ(handler->product().queued(), 3u);
  handler->product().flush();
  ASSERT_TRUE(events_until([&] { return handler->product().queued() == 0; }));
  const auto& upload = f.collector.requests().back();
  EXPECT_EQ(upload.target, "/api/v0/events");
  EXPECT_EQ(upload.headers.value("app-key"), "A-US-1234567890");
  EXPECT_EQ(nlohmann::json::parse(upload.body.toStdString()).size(), 3u);
}

TEST(Analytics, a_started_feature_is_sent_by_its_name_with_the_brand) {
  AnalyticsFixture f;
  auto handler = f.handler(f.settings());
  handler->init({});
  AnalyticsService service(*handler, nullptr);
  for (const char* name : {"riRididBasic", "steamVR", "webXRBrowser", "vrVideo"}) {
    const auto feature = feature_named(name);
    ASSERT_TRUE(feature) << name;
    EXPECT_EQ(feature_text(*feature), QStringLiteral("AppFeatures.") + name);
    service.logAppFeature(*feature, ArDevice{"1", "One", "VITURE", 1, 2, {}});
  }
  EXPECT_FALSE(feature_named("unknownFeature"));
  ASSERT_TRUE(events_until([&] { return f.bodies().size() == 5; }));
  const auto params = f.bodies()[2]["events"][0]["params"];
  EXPECT_EQ(f.bodies()[2]["events"][0]["name"], "features");
  EXPECT_EQ(params["feature"], "steamVR");
  EXPECT_EQ(params["brand"], "VITURE");
}

TEST(Analytics, a_product_key_of_another_form_disables_only_that_collector) {
  struct Case {
    const char* key;
    bool enabled;
  };
  for (const auto& c : {Case{"A-US-1234567890", true}, Case{"A-EU-1234567890", true},
                        Case{"A-XX-1234567890", false}, Case{"A-US-123", false},
                        Case{"AUS1234567890", false}, Case{"", false}}) {
    EXPECT_EQ(product_analytics_host(c.key).has_value(), c.enabled) << c.key;
  }
}

TEST(Analytics, every_start_is_counted_and_the_first_date_kept) {
  test_support::TempFolder temp;
  core::Preferences preferences(temp / "ui_preferences.json");
  UserFeedbackService(preferences).init();
  const auto first = preferences.get_text(kFirstLaunchDateKey);
  UserFeedbackService(preferences).init();
  EXPECT_EQ(preferences.get_int(kTimesLaunchedKey), 2);
  EXPECT_EQ(preferences.get_text(kFirstLaunchDateKey), first);
}

}  // namespace
}  // namespace app::services::analytics
