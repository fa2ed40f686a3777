// The in-app update against a feed and package server on 127.0.0.1, with a key pair made here.
#include <gtest/gtest.h>

#include <QFile>

#include <openssl/evp.h>
#include <sys/stat.h>

#include <memory>

#include "app/core/dialogs/presenters.h"
#include "app/services/tests/local_http_server.h"
#include "app/services/tests/service_test_support.h"
#include "app/services/update/appcast.h"
#include "app/services/update/feed_updater.h"
#include "app/services/update/in_app_update_service.h"
#include "app/services/update/package_install.h"
#include "app/services/update/package_signature.h"
#include "shared/test_support/archive_file.h"
#include "shared/test_support/temp_folder.h"

namespace app::services::update {
namespace {

using namespace std::chrono_literals;
using testing::events_until;
using testing::HttpExchange;
using testing::HttpReply;
using testing::LocalHttpServer;

// An Ed25519 key pair of the test's own.
struct TestKey {
  std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key{nullptr, EVP_PKEY_free};
  TestKey() {
    EVP_PKEY* made = nullptr;
    std::unique_ptr<EVP_PKEY_CTX, void (*)(EVP_PKEY_CTX*)> ctx(
        EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr), EVP_PKEY_CTX_free);
    EVP_PKEY_keygen_init(ctx.get());
    EVP_PKEY_keygen(ctx.get(), &made);
    key.reset(made);
  }
  QByteArray public_key() const {
    QByteArray raw(32, '\0');
    size_t size = 32;
    EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char*>(raw.data()), &size);
    return raw;
  }
  QString sign(const QByteArray& bytes) const {
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get());
    QByteArray signature(64, '\0');
    size_t size = 64;
    EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                   reinterpret_cast<const unsigned char*>(bytes.constData()),
                   static_cast<size_t>(bytes.size()));
    return QString::fromLatin1(signature.toBase64());
  }
};

struct FeedItem {
  QString version;
  QString signature;
  qint64 length;
  QString os = QStringLiteral("linux");
  QString notes = QStringLiteral("Faster start");
};

QByteArray feed(const QString& package_url, const std::vector<FeedItem>& items) {
  QByteArray xml =
      "<?xml version=\"1.0\"?><rss version=\"2.0\" "
      "xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\"><channel>"
      "<title>OrvelXR</title>";
  for (const auto& item : items) {
    xml += QStringLiteral(
               "<item><title>Version %1</title><sparkle:version>%1</sparkle:version>"
               "<sparkle:shortVersionString>%1</sparkle:shortVersionString>"
               "<description>%2</description><link>https://orvelxr.com/download</link>"
               "<enclosure url=\"%3\" length=\"%4\" sparkle:os=\"%5\" sparkle:edSignature=\"%6\" "
               "type=\"application/octet-stream\"/></item>")
               .arg(item.version, item.notes, package_url, QString::number(item.length), item.os,
                    item.signature)
               .toUtf8();
  }
  return xml + "</channel></rss>";
}

// Every event the updater reports, by name.
struct Recorder : UpdaterListener {
  QStringList events;
  std::optional<ReleaseItem> available;
  QString error;
  void onUpdaterCheckingForUpdate(const std::vector<ReleaseItem>&) override {
    events << "checking";
  }
  void onUpdaterUpdateAvailable(const std::optional<ReleaseItem>& item) override {
    events << "available";
    available = item;
  }
  void onUpdaterUpdateNotAvailable(const std::optional<QString>&) override {
    events << "not available";
  }
  void onUpdaterUpdateDownloaded(const ReleaseItem&) override { events << "downloaded"; }
  void onUpdaterBeforeQuitForUpdate(const ReleaseItem&) override { events << "before quit"; }
  void onUpdaterError(const std::optional<QString>& text) override {
    events << "error";
    error = text.value_or(QString());
  }
};

class FeedUpdaterTest : public ::testing::Test {
 protected:
  FeedUpdaterTest() {
    settings.currentVersion = QStringLiteral("1.0.0");
    settings.publicKey = key.public_key();
    settings.userInstall = true;
    settings.downloadFolder = temp / "downloads";
    settings.feedTimeout = 2s;
    settings.packageTimeout = 2s;
    settings.install = [this](const std::filesystem::path& path, const ReleaseItem&) {
      QFile file(QString::fromStdString(path.string()));
      file.open(QIODevice::ReadOnly);
      installed = file.readAll();
      return core::Result<void>{};
    };
    settings.openUrl = [this](const QUrl& url) {
      opened.push_back(url);
      return true;
    };
    settings.restart = [this] { recorder.events << "restart"; };
  }

  // Runs one check against `server`'s "/api/appcast".
  void check(LocalHttpServer& server, bool background = false) {
    FeedUpdater updater(settings);
    ASSERT_TRUE(updater.addListener(&recorder));
    ASSERT_TRUE(updater.setFeedURL(server.url("/api/appcast")));
    auto done = QCoro::waitFor(updater.checkForUpdates(background));
    ASSERT_TRUE(done);
  }

  test_support::TempFolder temp;
  TestKey key;
  FeedUpdaterSettings settings;
  Recorder recorder;
  QByteArray installed;
  std::vector<QUrl> opened;
  const QByteArray package = QByteArray(3000, 'p') + "end";
};

TEST_F(FeedUpdaterTest, a_signed_newer_release_is_downloaded_checked_and_installed) {
  LocalHttpServer server([&](const HttpExchange& request) -> HttpReply {
    if (request.target == "/api/appcast") {
      return {200,
              feed(server.url("/pkg"), {{"1.2.0", key.sign(package), package.size()},
                                        {"0.9.0", key.sign(package), package.size()}}),
              "application/rss+xml"};
    }
    return {200, package, "application/octet-stream"};
  });
  check(server);
  // Only an install that succeeded restarts the program, after its listeners heard of it.
  EXPECT_EQ(recorder.events,
            QStringList({"checking", "available", "downloaded", "before quit", "restart"}));
  ASSERT_TRUE(recorder.available);
  EXPECT_EQ(recorder.available->displayVersion, "1.2.0");
  EXPECT_EQ(recorder.available->description, "Faster start");
  EXPECT_EQ(installed, package);
  // Nothing of the download is left behind.
  EXPECT_TRUE(std::filesystem::is_empty(temp / "downloads"));

  // An install that fails keeps this program running.
  recorder = Recorder{};
  settings.install = [](const std::filesystem::path&, const ReleaseItem&) {
    return core::Result<void>(core::fail(core::ErrorKind::Failed, QStringLiteral("disk full")));
  };
  check(server);
  EXPECT_EQ(recorder.events, QStringList({"checking", "available", "downloaded", "error"}));
  EXPECT_EQ(recorder.error, "disk full");
}

TEST_F(FeedUpdaterTest, a_package_that_is_not_exactly_what_was_signed_is_never_installed) {
  struct Case {
    const char* name;
    QByteArray served;
    QString signature;
    qint64 length;
    const char* error;
  };
  TestKey stranger;
  const Case cases[] = {
      {"another key", package, stranger.sign(package), package.size(), "signature"},
      {"one byte changed", QByteArray(package).replace(0, 1, "q"), key.sign(package),
       package.size(), "signature"},
      {"longer than announced", package + "extra", key.sign(package), package.size(),
       "larger than"},
      {"shorter than announced", package.left(100), key.sign(package), package.size(), "size"},
      {"no base64", package, "!!!", package.size(), "signature"},
  };
  for (const auto& c : cases) {
    Recorder fresh;
    recorder = fresh;
    installed.clear();
    LocalHttpServer server([&](const HttpExchange& request) -> HttpReply {
      if (request.target == "/api/appcast") {
        return {200, feed(server.url("/pkg"), {{"2.0.0", c.signature, c.length}})};
      }
      return {200, c.served, "application/octet-stream"};
    });
    check(server);
    EXPECT_EQ(recorder.events, QStringList({"checking", "available", "error"})) << c.name;
    EXPECT_TRUE(recorder.error.contains(QLatin1String(c.error)))
        << c.name << ": " << recorder.error.toStdString();
    EXPECT_TRUE(installed.isEmpty()) << c.name;
  }
}

TEST_F(FeedUpdaterTest, only_signed_linux_releases_newer_than_the_running_one_are_offered) {
  struct Case {
    const char* name;
    std::vector<FeedItem> items;
  };
  const QString signature = key.sign(package);
  const Case cases[] = {
      {"same version", {{"1.0.0", signature, package.size()}}},
      {"older version", {{"0.9.9", signature, package.size()}}},
      {"unsigned", {{"3.0.0", "", package.size()}}},
      {"another system", {{"3.0.0", signature, package.size(), "windows"}}},
      {"no length", {{"3.0.0", signature, 0}}},
      {"empty feed", {}},
  };
  for (const auto& c : cases) {
    recorder = Recorder{};
    LocalHttpServer server([&](const HttpExchange&) -> HttpReply {
      return {200, feed(server.url("/pkg"), c.items)};
    });
    check(server);
    EXPECT_EQ(recorder.events, QStringList({"checking", "not available"})) << c.name;
    EXPECT_EQ(server.requests().size(), 1u) << c.name;
  }
}

TEST_F(FeedUpdaterTest, a_feed_that_fails_is_reported_as_an_error) {
  settings.maxFeedBytes = 4096;
  settings.feedTimeout = 300ms;
  struct Case {
    const char* name;
    HttpReply reply;
    const char* error;
  };
  const Case cases[] = {
      {"server error", {500, "oops"}, "status 500"},
      {"not a feed", {200, "<html></html>"}, "not an RSS document"},
      {"broken XML", {200, "<rss><channel><item>"}, "cannot be read"},
      {"oversize", {200, QByteArray(5000, ' ')}, "larger than"},
      {"no answer", {200, {}, "", true}, "timed out"},
  };
  for (const auto& c : cases) {
    recorder = Recorder{};
    LocalHttpServer server([&](const HttpExchange&) { return c.reply; });
    check(server);
    EXPECT_EQ(recorder.events, QStringList({"checking", "error"})) << c.name;
    EXPECT_TRUE(recorder.error.contains(QLatin1String(c.error)))
        << c.name << ": " << recorder.error.toStdString();
  }
}

TEST_F(FeedUpdaterTest, a_background_check_or_a_system_install_downloads_nothing) {
  LocalHttpServer server([&](const HttpExchange& request) -> HttpReply {
    if (request.target == "/api/appcast") {
      return {200, feed(server.url("/pkg"), {{"1.5.0", key.sign(package), package.size()}})};
    }
    return {200, package};
  });
  check(server, true);
  EXPECT_EQ(recorder.events, QStringList({"checking", "available"}));
  EXPECT_EQ(server.requests().size(), 1u);

  // The system's package manager owns the program: the download page opens instead.
  recorder = Recorder{};
  settings.userInstall = false;
  check(server, false);
  EXPECT_EQ(recorder.events, QStringList({"checking", "available"}));
  EXPECT_EQ(server.requests().size(), 2u);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].toString(), "https://orvelxr.com/download");
  EXPECT_TRUE(installed.isEmpty());
}

TEST(FeedUpdaterSetup, a_feed_must_be_a_secure_address) {
  FeedUpdater updater(FeedUpdaterSettings{});
  EXPECT_FALSE(updater.setFeedURL(""));
  EXPECT_FALSE(updater.setFeedURL("http://orvelxr.com/api/appcast"));
  EXPECT_FALSE(updater.setFeedURL("file:///etc/passwd"));
  EXPECT_TRUE(updater.setFeedURL("https://orvelxr.com/api/appcast"));
  EXPECT_TRUE(updater.setScheduledCheckInterval(3600));
  EXPECT_TRUE(updater.scheduled());
}

TEST(Versions, dotted_versions_compare_by_their_numbers) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  const Case cases[] = {{"1.10.0", "1.9.9", 1},
                        {"1.2", "1.2.0", 0},
                        {"0.1.0", "0.1.1", -1},
                        {"2", "10", -1},
                        {"1.0b", "1.0a", 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(compare_versions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
  }
}

// ---- the service ----

// An updater whose checks fail a given number of times.
struct ScriptedUpdater : Updater {
  int failures = 0;
  int checks = 0;
  bool refuse_listener = false;
  UpdaterListener* listener = nullptr;
  UpdaterResult<void> addListener(UpdaterListener* l) override {
    if (refuse_listener) return tl::unexpected(UpdaterError{UpdaterError::Kind::Failed, "no"});
    listener = l;
    return {};
  }
  QString feed;
  UpdaterResult<void> setFeedURL(const QString& url) override {
    feed = url;
    return {};
  }
  int interval = 0;
  UpdaterResult<void> setScheduledCheckInterval(int seconds) override {
    interval = seconds;
    return {};
  }
  QCoro::Task<UpdaterResult<void>> checkForUpdates(bool) override {
    ++checks;
    if (checks <= failures) {
      co_return tl::unexpected(UpdaterError{UpdaterError::Kind::Failed, "offline"});
    }
    co_return UpdaterResult<void>{};
  }
};

struct PageRecorder {
  int shown = 0;
  std::function<void()> remove;
  UpdatePageHost host() {
    return {[] { return true; },
            [this](const QVariantMap&, std::function<void()> removed) {
              ++shown;
              remove = std::move(removed);
            }};
  }
};

TEST(InAppUpdate, init_gives_the_updater_its_listener_feed_and_hourly_checks) {
  auto updater = std::make_shared<ScriptedUpdater>();
  InAppUpdateService service(updater, "https://updates.example/", PageRecorder{}.host());
  service.init();
  EXPECT_EQ(updater->listener, &service);
  EXPECT_EQ(updater->feed, "https://updates.example/api/appcast");
  EXPECT_EQ(updater->interval, 3600);

  auto refusing = std::make_shared<ScriptedUpdater>();
  refusing->refuse_listener = true;
  InAppUpdateService broken(refusing, "https://updates.example", PageRecorder{}.host());
  broken.init();
  EXPECT_TRUE(refusing->feed.isEmpty()) << "the steps after a failing one are skipped";
  EXPECT_GE(testing::log_mentions("Error In Checking Update no"), 1);
}

TEST(InAppUpdate, a_build_without_a_feed_says_so_as_information_not_as_an_error) {
  InAppUpdateService service(std::make_shared<FeedUpdater>(FeedUpdaterSettings{}), {},
                             PageRecorder{}.host());
  service.init();
  EXPECT_GE(testing::log_lines_ending_with("This build has no update feed"), 1);
  EXPECT_EQ(testing::log_mentions("[ERROR] This build has no update feed"), 0);
  EXPECT_EQ(testing::log_mentions("Error In Checking Update This build"), 0);
}

TEST(InAppUpdate, without_a_feed_a_check_the_user_asks_for_tells_the_user_so) {
  auto updater = std::make_shared<ScriptedUpdater>();
  InAppUpdateService service(updater, {}, PageRecorder{}.host());
  QObject host;  // the window the messages show in
  core::dialogs::Presenters::shared().setHost(&host);
  auto& messages = *core::dialogs::Presenters::shared().messages();
  const QString said = "This build has no update feed: updates come with a new build.";
  service.startCheck(true);
  EXPECT_FALSE(messages.isCurrentMessageDisplayed(core::dialogs::MessageKind::Warning, said))
      << "the home screen's background check stays silent";
  service.startCheck(false);
  EXPECT_TRUE(messages.isCurrentMessageDisplayed(core::dialogs::MessageKind::Warning, said));
  EXPECT_EQ(updater->checks, 1) << "only the background check asked the updater";
  messages.dismiss();
  core::dialogs::Presenters::shared().setHost(nullptr);
}

TEST(InAppUpdate, a_failed_check_is_tried_once_more_and_never_a_third_time) {
  struct Case {
    int failures;
    int checks;
  };
  for (const auto& c : {Case{0, 1}, Case{1, 2}, Case{2, 2}, Case{5, 2}}) {
    auto updater = std::make_shared<ScriptedUpdater>();
    updater->failures = c.failures;
    InAppUpdateService service(updater, "", PageRecorder{}.host(), UpdateDelays{10ms});
    QCoro::waitFor(service.checkForUpdates(true));
    EXPECT_EQ(updater->checks, c.checks) << c.failures << " failures";
    EXPECT_FALSE(service.hasStatus()) << "a failed check leaves the status as it was";
  }
}

TEST(InAppUpdate, events_become_statuses_and_an_available_update_blocks_the_app_once) {
  PageRecorder pages;
  InAppUpdateService service(std::make_shared<ScriptedUpdater>(), "", pages.host());
  const int already_open = testing::log_mentions("Update view is already open");
  ReleaseItem item;
  item.displayVersion = "1.4.0";
  service.onUpdaterUpdateAvailable(item);
  service.onUpdaterUpdateAvailable(item);
  EXPECT_EQ(pages.shown, 1);
  EXPECT_EQ(testing::log_mentions("Update view is already open"), already_open + 1);
  EXPECT_EQ(service.statusTypeName(), "updateAvailable");
  EXPECT_EQ(service.statusMessage(), "Update available");
  EXPECT_TRUE(service.pageOpen());

  // Once the page has gone, the next available update shows it again.
  pages.remove();
  EXPECT_FALSE(service.pageOpen());
  service.onUpdaterUpdateAvailable(item);
  EXPECT_EQ(pages.shown, 2);

  struct Case {
    std::function<void()> event;
    const char* type;
    const char* message;
  };
  const Case cases[] = {
      {[&] { service.onUpdaterCheckingForUpdate({}); }, "checkingForUpdate", "Checking for update"},
      {[&] { service.onUpdaterUpdateNotAvailable(std::nullopt); }, "updateNotAvailable",
       "Update not available"},
      {[&] { service.onUpdaterUpdateDownloaded(item); }, "updateDownloaded", "Downloading update"},
      {[&] { service.onUpdaterBeforeQuitForUpdate(item); }, "beforeQuitForUpdate",
       "Update downloaded, please restart the app to apply the update"},
      {[&] { service.onUpdaterError(QStringLiteral("You're up to date!")); }, "updateNotAvailable",
       "Update not available"},
      {[&] { service.onUpdaterError(QStringLiteral("You are Up To Date")); }, "error",
       "Error checking for update: You are Up To Date"},
      {[&] { service.onUpdaterError(std::nullopt); }, "error", "Error checking for update: "},
  };
  for (const auto& c : cases) {
    c.event();
    EXPECT_EQ(service.statusTypeName(), c.type);
    EXPECT_EQ(service.statusMessage(), c.message);
  }
  EXPECT_GE(testing::log_mentions("UpdateStatus: UpdateStatus(type: UpdateStatusType.error, "
                                  "message: Error checking for update: )"),
            1);
}

TEST(InAppUpdate, an_update_before_the_first_screen_sets_the_status_but_shows_no_page) {
  int shown = 0;
  UpdatePageHost host{[] { return false; },
                      [&](const QVariantMap&, std::function<void()>) { ++shown; }};
  InAppUpdateService service(std::make_shared<ScriptedUpdater>(), "", host);
  service.onUpdaterUpdateAvailable(std::nullopt);
  EXPECT_EQ(shown, 0);
  EXPECT_FALSE(service.pageOpen());
  EXPECT_EQ(service.statusTypeName(), "updateAvailable");
}

// ---- installing ----

using test_support::ArchiveEntry;
using Type = ArchiveEntry::Type;

void write_tar(const std::filesystem::path& path, const std::vector<ArchiveEntry>& entries) {
  ASSERT_TRUE(test_support::write_archive(path, entries));
}

TEST(PackageInstall, entries_that_reach_outside_the_folder_fail_the_whole_unpack) {
  test_support::TempFolder temp;
  struct Case {
    const char* name;
    std::vector<ArchiveEntry> entries;
    bool ok;
  };
  const Case cases[] = {
      {"plain files",
       {{"bin/", "", Type::Folder}, {"bin/orvelxr", "program"}, {"README", "x"}},
       true},
      {"parent step", {{"../escaped", "x"}}, false},
      {"hidden parent step", {{"bin/../../escaped", "x"}}, false},
      {"absolute", {{"/tmp/escaped", "x"}}, false},
      {"symbolic link", {{"lib", "", Type::SymbolicLink, "/etc"}}, false},
      {"empty", {}, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    const auto archive = temp / ("p" + std::to_string(n) + ".tar.gz");
    const auto target = temp / ("t" + std::to_string(n++));
    std::filesystem::create_directories(target);
    write_tar(archive, c.entries);
    auto done = unpack_confined(archive, target);
    EXPECT_EQ(done.has_value(), c.ok) << c.name;
    EXPECT_FALSE(std::filesystem::exists(temp.path().parent_path() / "escaped")) << c.name;
  }
  EXPECT_EQ(temp.read("t0/bin/orvelxr"), "program");
}

TEST(PackageInstall, the_new_folder_takes_the_old_ones_place_and_a_bad_package_keeps_it) {
  test_support::TempFolder temp;
  const auto install = temp / "OrvelXR";
  temp.write("OrvelXR/bin/orvelxr", "old program");
  temp.write("OrvelXR/.orvelxr-install", "1.2.0\n");
  write_tar(temp / "good.tar.gz",
            {{".orvelxr-install", "1.3.0\n"}, {"bin/orvelxr", "new program"}});
  ASSERT_TRUE(own_install(install));
  auto done = install_package(temp / "good.tar.gz", install, "1.2.0");
  ASSERT_TRUE(done) << done.error().text.toStdString();
  EXPECT_EQ(temp.read("OrvelXR/bin/orvelxr"), "new program");
  // The old program is kept until the new one has started from the folder.
  EXPECT_EQ(temp.read(".OrvelXR.old/bin/orvelxr"), "old program");
  finish_earlier_install(install);
  EXPECT_FALSE(std::filesystem::exists(temp / ".OrvelXR.old"));
  EXPECT_EQ(temp.read("OrvelXR/bin/orvelxr"), "new program");

  struct Case {
    const char* name;
    std::vector<ArchiveEntry> entries;
  };
  const Case bad[] = {
      {"an entry outside",
       {{".orvelxr-install", "1.4.0"}, {"bin/orvelxr", "evil"}, {"../../x", "y"}}},
      {"no install mark", {{"bin/orvelxr", "other program"}}},
      {"a mark without a version", {{".orvelxr-install", ""}, {"bin/orvelxr", "unknown"}}},
      // Signed once by the maker, and offered again under a newer number in the feed.
      {"an older program", {{".orvelxr-install", "1.1.9"}, {"bin/orvelxr", "older program"}}},
  };
  for (const auto& c : bad) {
    write_tar(temp / "bad.tar.gz", c.entries);
    EXPECT_FALSE(install_package(temp / "bad.tar.gz", install, "1.3.0")) << c.name;
    EXPECT_EQ(temp.read("OrvelXR/bin/orvelxr"), "new program") << c.name;
  }
  // Only the program folder and the packages are left.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(temp.path())) ++entries;
  EXPECT_EQ(entries, 3);
}

TEST(PackageInstall, a_start_clears_what_an_interrupted_install_left_beside_the_program) {
  test_support::TempFolder temp;
  const auto install = temp / "OrvelXR";
  temp.write("OrvelXR/bin/orvelxr", "program");
  temp.write("OrvelXR/.orvelxr-install", "1.0");
  temp.write(".OrvelXR.new-a1b2c3/bin/orvelxr", "half unpacked");
  temp.write(".OrvelXR.old/bin/orvelxr", "the one before");
  temp.write(".Other.old/kept", "not ours to clear");
  finish_earlier_install(install);
  EXPECT_FALSE(std::filesystem::exists(temp / ".OrvelXR.new-a1b2c3"));
  EXPECT_FALSE(std::filesystem::exists(temp / ".OrvelXR.old"));
  EXPECT_EQ(temp.read(".Other.old/kept"), "not ours to clear");
  EXPECT_EQ(temp.read("OrvelXR/bin/orvelxr"), "program");
}

TEST(PackageInstall, a_folder_that_is_not_the_programs_own_install_is_never_replaced) {
  test_support::TempFolder temp;
  // A program started from a folder of the user's with other files in it.
  temp.write("bin/orvelxr", "program");
  temp.write("bin/notes.txt", "the user's own file");
  write_tar(temp / "good.tar.gz", {{".orvelxr-install", "9.0"}, {"orvelxr", "new program"}});
  EXPECT_FALSE(own_install(temp / "bin"));
  EXPECT_FALSE(install_package(temp / "good.tar.gz", temp / "bin", "1.0"));
  EXPECT_EQ(temp.read("bin/notes.txt"), "the user's own file");
}

}  // namespace
}  // namespace app::services::update
