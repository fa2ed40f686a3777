// The session-settings and history records: their stored JSON, tolerant reading, the URL
// normalisation and the texts shown for an entry.
#include <gtest/gtest.h>

#include "app/features/webxr_browser/webxr_history_entry.h"
#include "app/features/webxr_browser/webxr_session_settings.h"

namespace app::features::webxr_browser {
namespace {

TEST(WebxrSessionSettings, is_written_compactly_with_reals_kept_real) {
  EXPECT_EQ(
      WebxrSessionSettings{}.toJsonString(),
      R"({"fov":90.0,"stereoEnabled":false,"passthroughEnabled":false,"passthroughFov":90.0})");
  EXPECT_EQ(
      WebxrSessionSettings{}.copyWith(100.0, true).toJsonString(),
      R"({"fov":100.0,"stereoEnabled":true,"passthroughEnabled":false,"passthroughFov":90.0})");
}

TEST(WebxrSessionSettings, mistyped_fields_take_defaults_and_angles_are_clamped_when_used) {
  struct Case {
    const char* json;
    double fov, clampedFov, passthroughFov, clampedPassthroughFov;
    bool stereo;
  } cases[] = {
      {R"({"fov":"100"})", 90, 90, 90, 90, false},
      {R"({"fov":150,"passthroughFov":10})", 150, 120, 10, 45, false},
      {R"({"fov":10,"passthroughFov":200,"stereoEnabled":true})", 10, 30, 200, 170, true},
      {R"({"stereoEnabled":1})", 90, 90, 90, 90, false},
  };
  for (const auto& c : cases) {
    auto s = WebxrSessionSettings::fromJsonString(QString::fromUtf8(c.json));
    ASSERT_TRUE(s) << c.json;
    EXPECT_EQ(s->fov, c.fov) << c.json;
    EXPECT_EQ(s->clampedFov(), c.clampedFov) << c.json;
    EXPECT_EQ(s->passthroughFov, c.passthroughFov) << c.json;
    EXPECT_EQ(s->clampedPassthroughFov(), c.clampedPassthroughFov) << c.json;
    EXPECT_EQ(s->stereoEnabled, c.stereo) << c.json;
  }
  EXPECT_FALSE(WebxrSessionSettings::fromJsonString("[1]"));
  EXPECT_FALSE(WebxrSessionSettings::fromJsonString("{"));
}

TEST(WebxrHistoryEntry, normalised_urls_drop_the_fragment_and_keep_a_trailing_hash) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"https://example.com/a#top", "https://example.com/a#"},
      {"https://example.com/a", "https://example.com/a#"},
      {"  https://example.com/  ", "https://example.com/#"},
      {"", ""},
  };
  for (const auto& c : cases) {
    const QString once = WebxrHistoryEntry::normalizeUrl(QString::fromUtf8(c.in));
    EXPECT_EQ(once, QString::fromUtf8(c.out)) << c.in;
    EXPECT_EQ(WebxrHistoryEntry::normalizeUrl(once), once) << c.in;
  }
}

TEST(WebxrHistoryEntry, list_keeps_objects_with_a_url_in_stored_order) {
  auto list = WebxrHistoryEntry::listFromJsonString(
      R"([1,"text",{"url":"https://b.org/#","title":"B","visitedAt":"2026-01-02T03:04:05.006"},)"
      R"({"title":"no url"},{"url":"https://a.org/#","title":null}])");
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0].url, "https://b.org/#");
  EXPECT_EQ((*list)[0].visitedAt, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 6)));
  EXPECT_EQ((*list)[1].title, "");
  EXPECT_TRUE(WebxrHistoryEntry::listFromJsonString(R"({"url":"x"})")->empty());
  EXPECT_FALSE(WebxrHistoryEntry::listFromJsonString(R"([{"url":5}])"));
  EXPECT_FALSE(WebxrHistoryEntry::listFromJsonString("not json"));
}

TEST(WebxrHistoryEntry, an_unreadable_visit_time_is_now) {
  const QDateTime before = QDateTime::currentDateTime();
  auto list = WebxrHistoryEntry::listFromJsonString(
      R"([{"url":"https://a.org/#","visitedAt":"yesterday"},{"url":"https://b.org/#","visitedAt":7}])");
  ASSERT_TRUE(list);
  for (const auto& entry : *list) EXPECT_GE(entry.visitedAt, before);
}

TEST(WebxrHistoryEntry, is_written_with_local_milliseconds_and_reads_back_the_same) {
  const WebxrHistoryEntry entry{"https://a.org/#", "A",
                                QDateTime(QDate(2026, 12, 27), QTime(8, 9, 10, 11))};
  EXPECT_EQ(WebxrHistoryEntry::listToJsonString({entry}),
            R"([{"url":"https://a.org/#","title":"A","visitedAt":"2026-12-27T08:09:10.011"}])");
  auto back = WebxrHistoryEntry::listFromJsonString(WebxrHistoryEntry::listToJsonString({entry}));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->at(0), entry);
  const QDateTime utc(QDate(2026, 12, 27), QTime(8, 9, 10, 11), Qt::UTC);
  EXPECT_EQ(historyTimeText(utc), "2026-12-27T08:09:10.011Z");
}

TEST(WebxrHistoryEntry, shows_title_or_host_and_host_with_path) {
  struct Case {
    const char* url;
    const char* title;
    const char* displayTitle;
    const char* displaySubtitle;
  } cases[] = {
      {"https://www.example.com/games/one?q=1#", "Game", "Game", "www.example.com/games/one"},
      {"https://www.example.com/#", "", "www.example.com", "www.example.com"},
      {"https://www.example.com/#", "New tab", "www.example.com", "www.example.com"},
      {"file:///tmp/page.html#", "", "file:///tmp/page.html#", "file:///tmp/page.html#"},
  };
  for (const auto& c : cases) {
    const WebxrHistoryEntry entry{c.url, c.title, {}};
    EXPECT_EQ(entry.displayTitle(), QString::fromUtf8(c.displayTitle)) << c.url;
    EXPECT_EQ(entry.displaySubtitle(), QString::fromUtf8(c.displaySubtitle)) << c.url;
  }
}

TEST(WebxrHistoryEntry, visit_times_read_as_minutes_hours_days_then_the_date) {
  const QDateTime now(QDate(2026, 12, 27), QTime(12, 0));
  struct Case {
    qint64 secondsAgo;
    const char* text;
  } cases[] = {
      {-30, "Just now"},
      {59, "Just now"},
      {61, "1m ago"},
      {61 * 60, "1h ago"},
      {6 * 86400 + 23 * 3600, "6d ago"},
      {7 * 86400, "2026-12-20"},
      {400 * 86400, "2025-11-22"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(formatVisitedAt(now.addSecs(-c.secondsAgo), now), QString::fromUtf8(c.text))
        << c.secondsAgo;
}

}  // namespace
}  // namespace app::features::webxr_browser
