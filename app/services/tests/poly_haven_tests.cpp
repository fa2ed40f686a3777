// Poly Haven's client and service against a local server that plays recorded answers: the
// requests sent, the records read (tolerant where a field has a rule, strict elsewhere), the
// download choices, and downloads that appear only whole and checked.
#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <QCryptographicHash>
#include <QUrlQuery>

#include <filesystem>

#include "app/services/poly_haven_service.h"
#include "app/services/tests/local_http_server.h"
#include "shared/test_support/temp_folder.h"

namespace app::services {
namespace {

namespace fs = std::filesystem;
namespace ph = polyheaven_client;
using testing::HttpExchange;
using testing::HttpReply;
using testing::LocalHttpServer;

// Answers recorded from the API's forms, trimmed to what the tests look at.
constexpr char kAssets[] = R"({
  "zwartkops": {"name": "Zwartkops Straight", "type": 0, "date_published": 1608076800,
                "download_count": 120, "authors": {"Greg Zaal": "All"}, "categories": ["outdoor", 3],
                "tags": ["sunny"], "max_resolution": [16384, "8192", 8192.9], "whitebalance": 5500,
                "coords": [-25.7, 28.1, "x"], "thumbnail_url": "https://cdn.example/zwartkops.png"},
  "brick_wall": {"name": "", "type": "Textures", "dimensions": [2000, 2000]},
  "chair": {"id": "chair_01", "type": 2, "lods": true}
})";

constexpr char kFiles[] = R"({
  "hdri": {"1k": {"hdr": {"url": "URL/a_1k.hdr", "size": 1500000},
                  "exr": {"url": "URL/a_1k.exr", "size": 1048576}},
           "2k": {"exr": {"url": "URL/a_2k.exr", "size": 1048575}, "bad": 7}},
  "tonemapped": {"url": "URL/tonemapped.jpg"},
  "backplates": {"jpg_pretty": {"jpg": {"url": "URL/plate.jpg", "size": "big"}}}
})";

HttpReply json(const char* body, int status = 200) { return {status, QByteArray(body)}; }

class PolyHavenTest : public ::testing::Test {
 protected:
  LocalHttpServer server_{[](const HttpExchange&) { return json("{}"); }};
  PolyHavenService service_{server_.url()};
};

TEST(PolyHavenRecords, asset_type_codes_and_text_values) {
  EXPECT_EQ(ph::typeCode(ph::AssetType::hdris), 0);
  EXPECT_EQ(ph::typeCode(ph::AssetType::models), 2);
  EXPECT_EQ(ph::typeCode(ph::AssetType::all), -1);
  EXPECT_EQ(ph::assetTypeFromValue(ph::Json(1)), ph::AssetType::textures);
  EXPECT_EQ(ph::assetTypeFromValue(ph::Json("Models")), ph::AssetType::models);
  EXPECT_EQ(ph::assetTypeFromValue(ph::Json(7)), std::nullopt);
  EXPECT_EQ(ph::assetTypeFromValue(ph::Json(true)), std::nullopt);
  ph::PolyHavenApiException e{404, "HTTP 404", QStringLiteral("https://x/info/a")};
  EXPECT_EQ(e.text(), "PolyHavenApiException(404): HTTP 404 (URI: https://x/info/a)");
  e.uri.reset();
  EXPECT_EQ(e.text(), "PolyHavenApiException(404): HTTP 404");
}

TEST(PolyHavenRecords, a_field_of_the_wrong_type_fails_the_record_and_writing_reads_back) {
  const auto wrong = ph::Asset::fromJson(ph::Json::parse(R"({"name": 3})"), "x");
  ASSERT_FALSE(wrong);
  EXPECT_NE(wrong.error().message.indexOf("name"), -1);
  EXPECT_FALSE(ph::Asset::fromJson(ph::Json::parse(R"({"download_count": 1.5})"), "x"));
  // Fields with a reading rule take what fits and drop the rest.
  const auto loose = ph::Asset::fromJson(
      ph::Json::parse(R"({"authors": [1], "tags": "no", "attributes": 4})"), "x");
  ASSERT_TRUE(loose);
  EXPECT_FALSE(loose->authors);
  EXPECT_FALSE(loose->tags);

  const auto all = ph::Json::parse(kAssets);
  const auto asset = ph::Asset::fromJson(all["zwartkops"], "zwartkops");
  ASSERT_TRUE(asset) << asset.error().text().toStdString();
  EXPECT_EQ(asset->toJson().dump(),
            R"({"id":"zwartkops","name":"Zwartkops Straight","type":0,"date_published":1608076800,)"
            R"("download_count":120,"authors":{"Greg Zaal":"All"},"categories":["outdoor","3"],)"
            R"("tags":["sunny"],"max_resolution":[16384,8192],)"
            R"("thumbnail_url":"https://cdn.example/zwartkops.png","whitebalance":5500,)"
            R"("coords":[-25.7,28.1]})");
  const auto again = ph::Asset::fromJson(asset->toJson(), "");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->toJson(), asset->toJson());
}

TEST_F(PolyHavenTest, the_asset_list_keeps_the_answers_order_and_sends_a_type_only_when_set) {
  server_.set_handler([](const HttpExchange&) { return json(kAssets); });
  auto listed = QCoro::waitFor(service_.client().getAssets(ph::AssetType::hdris));
  ASSERT_TRUE(listed) << listed.error().text().toStdString();
  ASSERT_EQ(listed->size(), 3u);
  EXPECT_EQ((*listed)[0].first, "zwartkops");
  EXPECT_EQ((*listed)[1].second.name, "brick_wall");  // an empty name takes the id
  EXPECT_EQ((*listed)[1].second.type, ph::AssetType::textures);
  EXPECT_EQ((*listed)[2].second.id, "chair_01");
  EXPECT_TRUE(std::holds_alternative<ph::ModelAsset>((*listed)[2].second.kind));
  EXPECT_EQ(server_.requests().back().target, "/assets?t=hdris");
  EXPECT_EQ(server_.requests().back().headers.value("accept"), "application/json");
  (void)QCoro::waitFor(service_.client().getAssets(ph::AssetType::all));
  EXPECT_EQ(server_.requests().back().target, "/assets");
  (void)QCoro::waitFor(service_.client().getAssets());
  EXPECT_EQ(server_.requests().back().target, "/assets");

  server_.set_handler([](const HttpExchange&) { return json("[1, 2]"); });
  EXPECT_TRUE(QCoro::waitFor(service_.client().getAssets())->empty());
}

TEST_F(PolyHavenTest, errors_carry_the_status_the_body_and_the_address) {
  server_.set_handler([](const HttpExchange& r) {
    if (r.target.startsWith("/info/gone")) return json("", 404);
    if (r.target.startsWith("/info/list")) return json("[]");
    if (r.target.startsWith("/files/broken")) return json("{not json");
    return json("rate limited", 429);
  });
  auto gone = QCoro::waitFor(service_.client().getAssetInfo("gone"));
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().statusCode, 404);
  EXPECT_EQ(gone.error().message, "HTTP 404");
  EXPECT_EQ(gone.error().uri, server_.url(QStringLiteral("/info/gone")));
  auto list = QCoro::waitFor(service_.client().getAssetInfo("list"));
  ASSERT_FALSE(list);
  EXPECT_EQ(list.error().text(),
            "PolyHavenApiException(500): Unexpected payload format for asset info: list");
  EXPECT_FALSE(QCoro::waitFor(service_.client().getAssetFiles("broken")));
  auto limited = QCoro::waitFor(service_.fetchAssets(QString(), ph::AssetType::hdris));
  ASSERT_FALSE(limited);
  EXPECT_EQ(limited.error().message, "rate limited");
}

TEST_F(PolyHavenTest, hostile_ids_and_search_texts_stay_in_their_place) {
  (void)QCoro::waitFor(service_.client().getAssetInfo("../assets?t=x#y"));
  EXPECT_EQ(server_.requests().back().target, "/info/..%2Fassets%3Ft%3Dx%23y");
  (void)QCoro::waitFor(
      service_.client().search(QStringLiteral("rock & roll+#1"), ph::AssetType::hdris));
  const QUrl sent(QStringLiteral("http://h") +
                  QString::fromLatin1(server_.requests().back().target));
  EXPECT_EQ(sent.path(), "/search");
  QUrlQuery query(sent);
  EXPECT_EQ(query.queryItemValue("q", QUrl::FullyDecoded), "rock & roll+#1");
  EXPECT_EQ(query.queryItemValue("t"), "hdris");
  EXPECT_EQ(query.queryItemValue("limit"), "50");
}

TEST_F(PolyHavenTest, a_search_fetches_at_most_thirty_details_and_skips_the_failing_ones) {
  server_.set_handler([](const HttpExchange& r) {
    if (r.target.startsWith("/search")) {
      ph::Json results = ph::Json::array();
      for (int i = 0; i < 50; ++i)
        results.push_back({{"slug", "a" + std::to_string(i)}, {"score", i}});
      return HttpReply{
          200, QByteArray::fromStdString(ph::Json{{"total", 50}, {"results", results}}.dump())};
    }
    if (r.target == "/info/a3" || r.target == "/info/a7") return json("", 500);
    return json(R"({"type": 0})");
  });
  auto found = QCoro::waitFor(service_.fetchAssets(QStringLiteral("  sky "), ph::AssetType::hdris));
  ASSERT_TRUE(found) << found.error().text().toStdString();
  EXPECT_EQ(found->size(), 28u);
  EXPECT_EQ(found->front().id, "a0");
  EXPECT_EQ(server_.requests().size(), 31u);
  EXPECT_EQ(server_.requests().front().target, "/search?q=sky&t=hdris&limit=50");
  // Blank text lists the type instead of searching.
  server_.set_handler([](const HttpExchange&) { return json(kAssets); });
  auto listed = QCoro::waitFor(service_.fetchAssets(QStringLiteral("   "), ph::AssetType::hdris));
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->size(), 3u);
}

TEST(PolyHavenOptions, the_file_tree_gives_hdri_exr_files_first_with_sizes_and_labels) {
  const auto options = download_options(ph::Json::parse(kFiles));
  ASSERT_EQ(options.size(), 2u);
  EXPECT_EQ(options[0].resolution, "1k");
  EXPECT_EQ(options[0].format, "EXR");
  EXPECT_EQ(options[0].label(), "1k - EXR (1.0 MB)");
  EXPECT_EQ(options[1].label(), "2k - EXR (1024.0 KB)");
  // Without HDRI EXR files, any EXR files; without those, everything.
  const auto others = download_options(ph::Json::parse(
      R"({"gltf": {"2k": {"gltf": {"url": "u1"}}}, "blend": {"1k": {"exr": {"url": "u2"}}}})"));
  ASSERT_EQ(others.size(), 1u);
  EXPECT_EQ(others[0].label(), "blend \u2022 1k - EXR");
  const auto none = download_options(
      ph::Json::parse(R"({"backplates": {"jpg_pretty": {"jpg": {"url": "u", "size": "big"}}}})"));
  ASSERT_EQ(none.size(), 1u);
  EXPECT_FALSE(none[0].size);
  EXPECT_EQ(none[0].label(), "backplates \u2022 jpg_pretty - JPG");
  const auto huge = download_options(
      ph::Json::parse(R"({"hdri": {"8k": {"exr": {"url": "u", "size": 1e300}}}})"));
  ASSERT_EQ(huge.size(), 1u);
  EXPECT_GT(*huge[0].size, std::int64_t{1} << 62);
}

class PolyHavenDownloadTest : public PolyHavenTest {
 protected:
  PolyHavenDownloadOption option(QByteArray body, bool sized = true) {
    body_ = std::move(body);
    PolyHavenDownloadOption o;
    o.url = server_.url(QStringLiteral("/file.exr"));
    if (sized) o.size = body_.size();
    o.md5 = QString::fromLatin1(QCryptographicHash::hash(body_, QCryptographicHash::Md5).toHex());
    return o;
  }
  ph::PolyHavenResult<fs::path> download(const PolyHavenDownloadOption& o) {
    return QCoro::waitFor(service_.downloadFile(
        o, target(), [this](std::int64_t r, std::int64_t t) { calls_.emplace_back(r, t); }));
  }
  fs::path target() const { return temp_.path() / "assets" / "sky" / "sky_hdri_1k.exr"; }

  test_support::TempFolder temp_;
  QByteArray body_;
  std::vector<std::pair<std::int64_t, std::int64_t>> calls_;
};

TEST_F(PolyHavenDownloadTest, a_checked_download_appears_whole_with_progress_up_to_its_length) {
  server_.set_handler([this](const HttpExchange&) { return HttpReply{200, body_, "image/x-exr"}; });
  const auto done = download(option(QByteArray(300000, 'x')));
  ASSERT_TRUE(done) << done.error().text().toStdString();
  EXPECT_EQ(fs::file_size(target()), 300000u);
  ASSERT_FALSE(calls_.empty());
  EXPECT_EQ(calls_.back(), (std::pair<std::int64_t, std::int64_t>{300000, 300000}));
}

TEST_F(PolyHavenDownloadTest, failed_or_mismatched_downloads_leave_no_file) {
  std::filesystem::create_directories(target().parent_path());
  const struct {
    const char* what;
    int status;
    QByteArray served;
    bool sized;
    bool tamper;
  } cases[] = {
      {"not found", 404, "missing", true, false},
      {"shorter than its size", 200, "short", true, false},
      {"longer than its size", 200, QByteArray(5000, 'y'), true, false},
      {"not its checksum", 200, QByteArray(64, 'z'), false, true},
  };
  for (const auto& c : cases) {
    calls_.clear();
    auto o = option(QByteArray(1000, 'a'), c.sized);
    if (c.tamper) o.md5 = QStringLiteral("0123456789abcdef0123456789abcdef");
    const QByteArray served = c.served;
    const int status = c.status;
    server_.set_handler([served, status](const HttpExchange&) {
      return HttpReply{status, served};
    });
    const auto done = download(o);
    ASSERT_FALSE(done) << c.what;
    EXPECT_FALSE(fs::exists(target())) << c.what;
    if (c.status == 404) {
      EXPECT_EQ(done.error().message, "HTTP 404 when downloading " + o.url);
    }
  }
  // Only HTTPS leaves the machine.
  auto plain = option("x");
  plain.url = QStringLiteral("http://example.com/file.exr");
  EXPECT_FALSE(download(plain));
  EXPECT_TRUE(fs::is_empty(target().parent_path()));
}

}  // namespace
}  // namespace app::services
