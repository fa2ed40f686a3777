#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QSslConfiguration>

#include <fstream>

#include <QCoro/QCoroTask>

#include "app/features/game_mode/vrto3d_driver_install.h"
#include "app/features/game_mode/vrto3d_releases.h"
#include "app/services/tests/local_http_server.h"
#include "app/services/tests/test_certificate.h"
#include "shared/test_support/archive_file.h"
#include "shared/test_support/temp_folder.h"

namespace app::features::game_mode {
namespace {

using services::testing::HttpExchange;
using services::testing::HttpReply;
using services::testing::LocalHttpServer;
using test_support::ArchiveEntry;

QString q(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

std::string release_list(const std::vector<std::pair<std::string, bool>>& releases) {
  OrderedJson list = OrderedJson::array();
  for (const auto& [name, pre] : releases) {
    list.push_back({{"name", name},
                    {"updated_at", "2026-01-02T03:04:05Z"},
                    {"prerelease", pre},
                    {"assets",
                     {{{"name", "VRto3D.zip"}, {"browser_download_url", "https://x/VRto3D.zip"}},
                      {{"name", "vrto3d-linux64.tar.gz"},
                       {"browser_download_url", "https://x/" + name + ".tar.gz"}}}}});
  }
  return list.dump();
}

class ReleaseList : public ::testing::Test {
 protected:
  GameModeResult<std::vector<OrderedJson>> query() {
    Vrto3dDriverManager manager(network_, cache(), QUrl(server_.url("/releases")));
    return QCoro::waitFor(manager._getReleasePayload());
  }
  ReleaseCache cache() {
    return {[this] { return etag_; }, [this](const auto& t) { etag_ = t; },
            [this] { return releases_; }, [this](const auto& t) { releases_ = t; }};
  }

  QNetworkAccessManager network_;
  std::optional<QString> etag_;
  std::optional<QString> releases_;
  std::function<HttpReply(const HttpExchange&)> answer_;
  LocalHttpServer server_{[this](const HttpExchange& e) { return answer_(e); }};
};

TEST_F(ReleaseList, a_first_answer_is_kept_with_its_entity_tag) {
  const std::string body = release_list({{"v1.2.0", false}});
  answer_ = [&](const HttpExchange&) {
    HttpReply reply{200, QByteArray::fromStdString(body)};
    reply.headers.append(qMakePair(QByteArray("ETag"), QByteArray("\"abc\"")));
    return reply;
  };
  const auto releases = query();
  ASSERT_TRUE(releases) << releases.error().text.toStdString();
  EXPECT_EQ(releases->size(), 1u);
  ASSERT_EQ(server_.requests().size(), 1u);
  EXPECT_EQ(server_.requests()[0].target, "/releases?per_page=5");
  EXPECT_FALSE(server_.requests()[0].headers.contains("if-none-match"));
  EXPECT_EQ(etag_, "\"abc\"");
  EXPECT_EQ(releases_, QString::fromStdString(body));
}

TEST_F(ReleaseList, unchanged_answers_use_the_kept_list_and_a_lost_list_is_asked_for_once_more) {
  etag_ = "\"abc\"";
  releases_ = QString::fromStdString(release_list({{"v1.0.0", false}, {"v0.9.0", false}}));
  answer_ = [](const HttpExchange& e) {
    return HttpReply{e.headers.contains("if-none-match") ? 304 : 200,
                     e.headers.contains("if-none-match") ? QByteArray() : QByteArray("[]")};
  };
  auto releases = query();
  ASSERT_TRUE(releases);
  EXPECT_EQ(releases->size(), 2u);
  EXPECT_EQ(server_.requests().back().headers.value("if-none-match"), "\"abc\"");
  EXPECT_EQ(server_.requests().size(), 1u);

  releases_.reset();
  releases = query();
  ASSERT_TRUE(releases);
  EXPECT_TRUE(releases->empty());
  ASSERT_EQ(server_.requests().size(), 3u);
  EXPECT_FALSE(server_.requests()[2].headers.contains("if-none-match"));
}

TEST_F(ReleaseList, a_server_that_always_answers_unchanged_is_not_asked_forever) {
  etag_ = "\"abc\"";
  answer_ = [](const HttpExchange&) { return HttpReply{304, {}}; };
  EXPECT_FALSE(query());
  EXPECT_EQ(server_.requests().size(), 2u);
  EXPECT_FALSE(etag_);
}

TEST_F(ReleaseList, a_rate_limit_falls_back_to_the_kept_list_or_fails) {
  answer_ = [](const HttpExchange&) { return HttpReply{403, "{}"}; };
  auto releases = query();
  ASSERT_FALSE(releases);
  EXPECT_EQ(releases.error().kind, GameModeError::Kind::RateLimited);
  EXPECT_EQ(releases.error().text,
            "Rate limit exceeded. Please try again later, or download the driver manually (403).");
  releases_ = "[{\"name\": \"v2.0.0\"}]";
  releases = query();
  ASSERT_TRUE(releases);
  EXPECT_EQ(releases->size(), 1u);
}

TEST_F(ReleaseList, malformed_lists_fail_and_other_statuses_give_nothing) {
  const std::pair<int, const char*> cases[] = {
      {200, "{\"name\": 1}"}, {200, "[1, 2]"}, {200, "not json"}};
  for (const auto& [status, body] : cases) {
    answer_ = [&](const HttpExchange&) { return HttpReply{status, body}; };
    EXPECT_FALSE(query()) << body;
  }
  answer_ = [](const HttpExchange&) { return HttpReply{500, "[{}]"}; };
  auto releases = query();
  ASSERT_TRUE(releases);
  EXPECT_TRUE(releases->empty());
}

TEST(Releases, the_newest_of_each_kind_and_the_linux_asset_are_taken) {
  const auto payload = OrderedJson::parse(release_list(
      {{"v2.0.0-rc1", true}, {"v1.2.0", false}, {"v1.1.0", false}, {"v1.0.0-b", true}}));
  const auto releases =
      Vrto3dReleases::fromPayload(std::vector<OrderedJson>(payload.begin(), payload.end()));
  ASSERT_TRUE(releases.latestPreRelease && releases.latestStableRelease);
  EXPECT_EQ(releases.latestPreRelease->releaseName, "v2.0.0-rc1");
  EXPECT_EQ(releases.latestStableRelease->releaseName, "v1.2.0");
  EXPECT_EQ(releases.latestStableRelease->driverDownloadUrl, "https://x/v1.2.0.tar.gz");
  EXPECT_EQ(releases.releases.size(), 4u);
  EXPECT_EQ((*releases.latestStableVersion())->toString(), "1.2.0");
  EXPECT_EQ(releases.latestStableRelease->toJson().dump(),
            R"({"releaseName":"v1.2.0","updatedAt":"2026-01-02T03:04:05Z","isPreRelease":false,)"
            R"("driverDownloadUrl":"https://x/v1.2.0.tar.gz"})");

  Vrto3dReleases named;
  named.latestStableRelease = Vrto3dReleaseData{"Release 1.2.0"};
  EXPECT_FALSE(named.latestStableVersion());
  EXPECT_FALSE(*Vrto3dReleases{}.latestStableVersion());
  const auto bare = Vrto3dReleaseData::fromJson({{"name", "v1"}, {"assets", "none"}});
  EXPECT_FALSE(bare.driverDownloadUrl);
  EXPECT_FALSE(bare.isPreRelease);
}

// ---- download and install ----

std::vector<ArchiveEntry> driver_entries(const std::string& version) {
  return {{"vrto3d-linux64/", "", ArchiveEntry::Type::Folder},
          {"vrto3d-linux64/drivers/vrto3d/driver.vrdrivermanifest", "{}"},
          {"vrto3d-linux64/drivers/vrto3d/bin/linux64/driver_vrto3d.so", "ELF " + version},
          {"vrto3d-linux64/drivers/vrto3d/resources/settings/default.vrsettings",
           R"({"driver_vrto3d": {"version_number": ")" + version + R"("}})"}};
}

class DriverInstall : public ::testing::Test {
 protected:
  DriverInstall() { folder_.write("drivers/vrto3d/bin/linux64/driver_vrto3d.so", "ELF old"); }
  QString archive(const std::vector<ArchiveEntry>& entries, const std::string& name = "a.tar.gz") {
    EXPECT_TRUE(test_support::write_archive(folder_ / name, entries));
    return q(folder_ / name);
  }
  QByteArray bytes(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
  }
  std::string installed() const {
    return folder_.read("drivers/vrto3d/bin/linux64/driver_vrto3d.so");
  }
  bool only_the_driver_in_drivers() const {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder_ / "drivers")) {
      ++n;
      if (entry.path().filename() != "vrto3d") return false;
    }
    return n == 1;
  }
  GameModeResult<DownloadedArchive> download(const Vrto3dReleaseData& release) {
    return QCoro::waitFor(downloadDriverArchive(network_, release, q(folder_ / "downloads")));
  }

  test_support::TempFolder folder_;
  QNetworkAccessManager network_;
};

TEST_F(DriverInstall, a_checked_archive_replaces_the_driver_and_leaves_no_staging_behind) {
  const QString path = archive(driver_entries("5.1.0"));
  const QByteArray data = bytes(path);
  LocalHttpServer server([&](const HttpExchange&) {
    return HttpReply{200, data, "application/octet-stream"};
  });
  std::filesystem::create_directories(folder_ / "downloads");
  folder_.write("downloads/vrto3d-planted.download", "not this");
  Vrto3dReleaseData release{
      "v5.1.0",    "",
      false,       server.url("/d.tar.gz"),
      data.size(), QCryptographicHash::hash(data, QCryptographicHash::Sha256)};
  auto downloaded = download(release);
  ASSERT_TRUE(downloaded) << downloaded.error().text.toStdString();
  EXPECT_EQ(bytes(downloaded->path()), data);
  ASSERT_TRUE(installDriverArchive(downloaded->path(), q(folder_ / "drivers")));
  EXPECT_EQ(installed(), "ELF 5.1.0");
  EXPECT_TRUE(folder_.exists("drivers/vrto3d/driver.vrdrivermanifest"));
  EXPECT_TRUE(only_the_driver_in_drivers());
  const QString kept = downloaded->path();
  downloaded->file.reset();
  EXPECT_FALSE(QFile::exists(kept));
}

TEST_F(DriverInstall, downloads_that_do_not_match_their_release_are_refused) {
  const QByteArray data = bytes(archive(driver_entries("5.1.0")));
  LocalHttpServer server([&](const HttpExchange&) {
    return HttpReply{200, data, "application/octet-stream"};
  });
  const auto sha = QCryptographicHash::hash(data, QCryptographicHash::Sha256);
  const std::pair<const char*, Vrto3dReleaseData> cases[] = {
      {"short size", {"v", "", false, server.url("/d"), data.size() - 1, sha}},
      {"long size", {"v", "", false, server.url("/d"), data.size() + 1, sha}},
      {"other digest", {"v", "", false, server.url("/d"), data.size(), QByteArray(32, 'x')}},
      {"no address", {"v", "", false, std::nullopt, data.size(), sha}},
      {"plain http elsewhere",
       {"v", "", false, QStringLiteral("http://example.invalid/d"), {}, {}}},
      {"oversize release", {"v", "", false, server.url("/d"), kMaxDriverArchiveBytes + 1, {}}},
  };
  std::filesystem::create_directories(folder_ / "downloads");
  for (const auto& [name, release] : cases) {
    EXPECT_FALSE(download(release)) << name;
  }
  EXPECT_TRUE(std::filesystem::is_empty(folder_ / "downloads"));
}

TEST_F(DriverInstall, a_bad_archive_keeps_the_installed_driver) {
  auto truncated = [&] {
    const QString path = archive(driver_entries("5.1.0"), "t.tar.gz");
    std::filesystem::resize_file(path.toStdString(), bytes(path).size() / 2);
    return path;
  };
  const std::pair<const char*, QString> cases[] = {
      {"truncated", truncated()},
      {"escaping", archive({{"vrto3d/ok", "x"}, {"vrto3d/../../evil", "x"}}, "e.tar.gz")},
      {"absolute", archive({{"/tmp/orvel-evil", "x"}}, "abs.tar.gz")},
      {"link", archive({{"vrto3d/bin", "", ArchiveEntry::Type::SymbolicLink, "/etc"}}, "l.tar.gz")},
      {"device", archive({{"vrto3d/dev", "", ArchiveEntry::Type::Device}}, "d.tar.gz")},
      {"no driver folder", archive({{"other/readme", "x"}}, "n.tar.gz")},
      {"not an archive",
       [&] {
         folder_.write("plain.tar.gz", "hello");
         return q(folder_ / "plain.tar.gz");
       }()},
  };
  for (const auto& [name, path] : cases) {
    EXPECT_FALSE(installDriverArchive(path, q(folder_ / "drivers"))) << name;
    EXPECT_EQ(installed(), "ELF old") << name;
    EXPECT_TRUE(only_the_driver_in_drivers()) << name;
  }
  EXPECT_FALSE(folder_.exists("evil"));
  EXPECT_FALSE(std::filesystem::exists("/tmp/orvel-evil"));
}

TEST_F(DriverInstall, a_driver_at_the_archive_top_installs_into_a_missing_drivers_folder) {
  const QString path = archive({{"vrto3d/bin/linux64/driver_vrto3d.so", "ELF top"}});
  ASSERT_TRUE(installDriverArchive(path, q(folder_ / "steam/drivers")));
  EXPECT_EQ(folder_.read("steam/drivers/vrto3d/bin/linux64/driver_vrto3d.so"), "ELF top");
}

TEST_F(DriverInstall, removal_takes_the_folder_and_not_what_its_links_point_at) {
  folder_.write("outside/keep.txt", "keep");
  std::filesystem::create_directory_symlink(folder_ / "outside", folder_ / "drivers/vrto3d/link");
  ASSERT_TRUE(uninstallDriver(q(folder_ / "drivers/vrto3d")));
  EXPECT_FALSE(folder_.exists("drivers/vrto3d"));
  EXPECT_EQ(folder_.read("outside/keep.txt"), "keep");
}

// ---- over HTTPS with a test certificate ----

class OverHttps : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(certificate_.error(), "");
    tls_ = certificate_.server();
  }
  void trust_test_certificate() { certificate_.trust(); }

  test_support::TempFolder folder_;
  services::testing::TestCertificate certificate_;
  QSslConfiguration tls_;
};

TEST_F(OverHttps, the_release_list_and_the_archive_come_over_a_trusted_connection_only) {
  EXPECT_TRUE(test_support::write_archive(folder_ / "d.tar.gz", driver_entries("5.2.0")));
  QFile file(q(folder_ / "d.tar.gz"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray data = file.readAll();
  LocalHttpServer server(
      [&](const HttpExchange& e) {
        if (e.target.startsWith("/releases")) {
          OrderedJson list = OrderedJson::array();
          list.push_back(
              {{"name", "v5.2.0"},
               {"prerelease", false},
               {"assets",
                {{{"name", "vrto3d-linux64.tar.gz"},
                  {"size", data.size()},
                  {"digest", "sha256:" + QCryptographicHash::hash(data, QCryptographicHash::Sha256)
                                             .toHex()
                                             .toStdString()},
                  {"browser_download_url", server.url("/d.tar.gz").toStdString()}}}}});
          return HttpReply{200, QByteArray::fromStdString(list.dump())};
        }
        return HttpReply{200, data, "application/octet-stream"};
      },
      tls_);
  QNetworkAccessManager network;
  std::optional<QString> etag, body;
  ReleaseCache cache{[&] { return etag; }, [&](const auto& t) { etag = t; }, [&] { return body; },
                     [&](const auto& t) { body = t; }};
  Vrto3dDriverManager manager(network, cache, QUrl(server.url("/releases")));

  // The test certificate is not trusted yet: nothing is read.
  EXPECT_FALSE(QCoro::waitFor(manager.getVrto3dReleases()));
  EXPECT_TRUE(server.requests().empty());

  trust_test_certificate();
  QNetworkAccessManager trusting;
  Vrto3dDriverManager trusted(trusting, cache, QUrl(server.url("/releases")));
  const auto releases = QCoro::waitFor(trusted.getVrto3dReleases());
  ASSERT_TRUE(releases) << releases.error().text.toStdString();
  ASSERT_TRUE(releases->latestStableRelease);
  std::filesystem::create_directories(folder_ / "downloads");
  auto archive = QCoro::waitFor(
      downloadDriverArchive(trusting, *releases->latestStableRelease, q(folder_ / "downloads")));
  ASSERT_TRUE(archive) << archive.error().text.toStdString();
  ASSERT_TRUE(installDriverArchive(archive->path(), q(folder_ / "drivers")));
  EXPECT_EQ(folder_.read("drivers/vrto3d/bin/linux64/driver_vrto3d.so"), "ELF 5.2.0");
}

}  // namespace
}  // namespace app::features::game_mode
