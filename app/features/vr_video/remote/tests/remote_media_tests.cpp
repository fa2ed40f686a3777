#include <gtest/gtest.h>

#include <memory>

#include "app/features/vr_video/lobby/video_name_format.h"
#include "app/features/vr_video/remote/jellyfin_client.h"
#include "app/features/vr_video/remote/plex_client.h"
#include "app/features/vr_video/remote/remote_media.h"
#include "app/features/vr_video/remote/tests/remote_test_server.h"
#include "app/services/data_protection.h"
#include "app/services/tests/unsealable_protection.h"

namespace app::features::vr_video::remote {
namespace {

class RemoteMediaModel : public ::testing::Test {
 protected:
  RemoteMediaModel() { services::set_data_protection(services::make_fake_protection()); }
  ~RemoteMediaModel() override { services::set_data_protection(nullptr); }
};

RemoteServerConfig sample() {
  RemoteServerConfig config;
  config.id = "srv1";
  config.type = RemoteSourceType::plex;
  config.name = "Den";
  config.baseUrl = "http://plex.lan:32400";
  config.userId = "plex_user";
  config.username = "Token Auth";
  config.accessToken = "secret-token";
  return config;
}

std::vector<std::string> keys_of(const Json& json) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : json.items()) keys.push_back(key);
  return keys;
}

TEST_F(RemoteMediaModel, a_config_is_stored_in_field_order_with_its_token_sealed) {
  RemoteServerConfig config = sample();
  const Json plain = config.toJson();
  EXPECT_EQ(keys_of(plain), (std::vector<std::string>{"id", "type", "name", "baseUrl", "userId",
                                                      "username", "accessToken"}));
  EXPECT_EQ(plain["type"], "plex");
  EXPECT_NE(plain["accessToken"], "secret-token");
  EXPECT_EQ(plain.dump().find("secret-token"), std::string::npos);

  config.metadata = Json{{"k", 1}};
  const Json with_metadata = config.toJson();
  EXPECT_EQ(keys_of(with_metadata).back(), "metadata");
  auto back = RemoteServerConfig::fromJson(with_metadata);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->accessToken, "secret-token");
  EXPECT_EQ(back->type, RemoteSourceType::plex);
  EXPECT_EQ(back->metadata, (Json{{"k", 1}}));
  EXPECT_EQ(back->toJson().dump().find("secret-token"), std::string::npos);
}

TEST_F(RemoteMediaModel, a_token_that_cannot_be_sealed_is_not_stored) {
  services::set_data_protection(std::make_shared<services::testing::UnsealableProtection>());
  const Json stored = sample().toJson();
  EXPECT_EQ(stored["accessToken"], "");
  EXPECT_EQ(stored["baseUrl"], "http://plex.lan:32400");
  EXPECT_EQ(stored.dump().find("secret-token"), std::string::npos);
}

TEST_F(RemoteMediaModel, stored_entries_are_read_tolerantly) {
  auto empty = RemoteServerConfig::fromJson(Json::object());
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->id, "");
  EXPECT_EQ(empty->type, RemoteSourceType::jellyfin);
  EXPECT_EQ(empty->name, "Media Server");
  EXPECT_TRUE(empty->accessToken.isEmpty());
  EXPECT_TRUE(empty->metadata.empty());

  auto plain = RemoteServerConfig::fromJson(
      Json{{"type", "PLEX"}, {"accessToken", "plain-token"}, {"metadata", "junk"}});
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->type, RemoteSourceType::jellyfin);
  EXPECT_EQ(plain->accessToken, "plain-token");
  EXPECT_TRUE(plain->metadata.empty());

  EXPECT_FALSE(RemoteServerConfig::fromJson(Json{{"name", 5}}));
  EXPECT_FALSE(RemoteServerConfig::fromJson(Json::array()));
}

TEST(RemoteMediaNames, enumerations_have_their_labels_and_text_forms) {
  EXPECT_EQ(remoteSourceTypeFromName(std::nullopt), RemoteSourceType::jellyfin);
  EXPECT_EQ(remoteSourceTypeFromName(QString("plex")), RemoteSourceType::plex);
  EXPECT_EQ(label(RemoteSourceType::plex), "Plex");
  EXPECT_EQ(to_text(StreamQuality::p720), "StreamQuality.p720");
  EXPECT_EQ(to_text(RemoteSourceType::jellyfin), "RemoteSourceType.jellyfin");
  QStringList labels;
  for (const auto quality : streamQualities()) labels << caps(quality).label;
  EXPECT_EQ(labels, (QStringList{"Original", "1080p", "720p", "480p"}));
  EXPECT_EQ(streamQualityFromLabel("480p"), StreamQuality::p480);
  EXPECT_EQ(streamQualityFromLabel("4K"), std::nullopt);
  EXPECT_EQ(caps(StreamQuality::original).maxHeight, std::nullopt);
}

TEST(RemoteMediaNames, base_urls_are_normalised) {
  const std::vector<std::pair<QString, QString>> cases{
      {"  media.lan:8096///  ", "http://media.lan:8096"},
      {"https://media.lan/jf/", "https://media.lan/jf"},
      {"HTTPS://media.lan", "http://HTTPS://media.lan"},
      {"   ", ""},
  };
  for (const auto& [typed, normal] : cases)
    EXPECT_EQ(normalizeBaseUrl(typed), normal) << typed.toStdString();
  EXPECT_FALSE(check_sign_in_url("http://media.lan:8096", 8096));
  EXPECT_TRUE(check_sign_in_url("http://", 8096));
  EXPECT_TRUE(check_sign_in_url("", 8096));
}

TEST(RemoteMediaNames, a_node_is_keyed_by_kind_server_and_id) {
  RemoteMediaNode node;
  node.id = "abc";
  node.serverId = "srv1";
  EXPECT_EQ(node.storageKey(), "jellyfin://srv1/abc");
}

TEST(RemoteMediaFactory, creates_the_client_of_the_config_kind_without_a_request) {
  RemoteServerConfig config = sample();
  auto plex = RemoteMediaClientFactory::create(config);
  EXPECT_NE(dynamic_cast<PlexClient*>(plex.get()), nullptr);
  config.type = RemoteSourceType::jellyfin;
  auto jellyfin = RemoteMediaClientFactory::create(config);
  EXPECT_NE(dynamic_cast<JellyfinClient*>(jellyfin.get()), nullptr);
  EXPECT_EQ(jellyfin->config().id, "srv1");
}

TEST(VideoNameFormat, file_names_announce_coverage_and_stereo) {
  struct Case {
    QString name;
    SphereCoverage coverage;
    StereoLayout stereo;
  };
  const std::vector<Case> cases{
      {"trip_3d_180.mp4", SphereCoverage::half, StereoLayout::leftRight},
      {"my3dtrip.mp4", SphereCoverage::full, StereoLayout::mono},
      {"/videos/Movie.SBS.180.MKV", SphereCoverage::half, StereoLayout::leftRight},
      {"movie-side_by-side.mp4", SphereCoverage::full, StereoLayout::leftRight},
      {"movie_180x180_3dh.mp4", SphereCoverage::half, StereoLayout::leftRight},
      {"vr1800.mp4", SphereCoverage::full, StereoLayout::mono},
      {"[VR180] beach [LR].webm", SphereCoverage::half, StereoLayout::leftRight},
      {"/dir_sbs/plain.mp4", SphereCoverage::full, StereoLayout::mono},
      {".sbs", SphereCoverage::full, StereoLayout::leftRight},
  };
  for (const auto& c : cases) {
    const auto format = lobby::detectFormatFromName(c.name);
    EXPECT_EQ(format.coverage, c.coverage) << c.name.toStdString();
    EXPECT_EQ(format.stereo, c.stereo) << c.name.toStdString();
  }
}

}  // namespace
}  // namespace app::features::vr_video::remote
