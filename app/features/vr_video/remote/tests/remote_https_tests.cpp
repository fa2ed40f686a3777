#include <gtest/gtest.h>

#include "app/features/vr_video/remote/remote_media_client.h"
#include "app/features/vr_video/remote/tests/remote_test_server.h"
#include "app/services/tests/test_certificate.h"

namespace app::features::vr_video::remote {
namespace {

using services::testing::TestCertificate;
using testing::run;
using testing::ScriptedMediaServer;

constexpr RemoteTimeouts kShort{std::chrono::milliseconds(2000), std::chrono::milliseconds(2000)};

// Media servers are usually reached over HTTPS: sign-in and listings go through TLS, and a
// certificate the machine does not trust is refused, never accepted quietly.
struct HttpsCase {
  RemoteSourceType type;
  const char* username;
  const char* password;
  const char* token;

  friend void PrintTo(const HttpsCase& c, std::ostream* out) {
    *out << label(c.type).toStdString();
  }
};

class RemoteHttpsTest : public ::testing::TestWithParam<HttpsCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(certificate.error().empty()) << certificate.error();
    server.route("/", 200, R"({"MediaContainer":{"friendlyName":"Den","machineIdentifier":"m1"}})");
    server.route("/Users/AuthenticateByName", 200,
                 R"({"AccessToken":"jt","ServerId":"srv1","User":{"Id":"u1","Name":"Ann"}})");
    server.route("/System/Info/Public", 200, R"({"ServerName":"Attic"})");
    server.route(
        "/library/sections", 200,
        R"({"MediaContainer":{"Directory":[{"key":"1","title":"Films","type":"movie"}]}})");
    server.route("/Users/u1/Views", 200,
                 R"({"Items":[{"Id":"v1","Name":"Films","CollectionType":"movies"}]})");
  }

  QCoro::Task<RemoteResult<RemoteServerConfig>> signIn() const {
    const HttpsCase c = GetParam();
    return RemoteMediaClientFactory::authenticate(c.type, server.url(), c.username, c.password,
                                                  c.token, kShort);
  }

  TestCertificate certificate;
  ScriptedMediaServer server{certificate.server()};
};

TEST_P(RemoteHttpsTest, signs_in_and_lists_libraries_over_a_trusted_certificate) {
  certificate.trust();
  auto config = run(signIn());
  ASSERT_TRUE(config) << config.error().message.toStdString();
  EXPECT_TRUE(config->baseUrl.startsWith("https://127.0.0.1:"));
  auto client = RemoteMediaClientFactory::create(*config, kShort);
  auto libraries = run(client->getLibraries());
  ASSERT_TRUE(libraries) << libraries.error().message.toStdString();
  ASSERT_EQ(libraries->size(), 1u);
  EXPECT_EQ(libraries->front().title, "Films");
}

TEST_P(RemoteHttpsTest, an_untrusted_certificate_fails_the_sign_in_without_sending_credentials) {
  auto config = run(signIn());
  ASSERT_FALSE(config);
  EXPECT_EQ(config.error().kind, RemoteMediaException::Kind::Network);
  EXPECT_TRUE(server.requests().empty());
}

INSTANTIATE_TEST_SUITE_P(BothClients, RemoteHttpsTest,
                         ::testing::Values(HttpsCase{RemoteSourceType::plex, "", "", "tok123"},
                                           HttpsCase{RemoteSourceType::jellyfin, "ann", "pw", ""}));

}  // namespace
}  // namespace app::features::vr_video::remote
