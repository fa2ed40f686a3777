// The browser-engine runtime service: the target table, the runtime folder's checks, and the
// install from a server on 127.0.0.1 and from local archives, hostile ones included.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <fstream>
#include <iterator>

#include <QCoro/QCoroTask>

#include "app/services/tests/local_http_server.h"
#include "app/services/tests/service_test_support.h"
#include "app/services/tests/test_certificate.h"
#include "app/services/web_engine/cef_service.h"
#include "app/services/web_engine/runtime_folder.h"
#include "shared/test_support/archive_file.h"
#include "shared/test_support/child_process.h"
#include "shared/test_support/temp_folder.h"

namespace app::services::web_engine {
namespace {

namespace fs = std::filesystem;
using test_support::ArchiveEntry;
using test_support::ArchiveForm;
using testing::HttpExchange;
using testing::HttpReply;
using testing::LocalHttpServer;

QString text(const fs::path& path) { return QString::fromStdString(path.string()); }

// A build that names where and what it downloads.
const CefDownloadSettings kDownloadable{"https://dl.example", QByteArray(32, 'd'), 4096};

const ArchiveEntry kEngine{"libxr_web_engine.so",
                           "\x7f"
                           "ELF engine"};

// A user folder, a program folder and a downloads folder in one temporary place, and a target
// whose archive a test server gives.
struct RuntimeFixture {
  test_support::TempFolder root;
  fs::path runtime = root.path() / "data" / "orvel_web_engine";
  fs::path bundled = root.path() / "program" / "lib" / "orvel_web_engine";
  fs::path downloads = root.path() / "downloads";
  std::optional<CefTargetInfo> target;

  RuntimeFixture() { fs::create_directories(downloads); }

  void put(const fs::path& path, const std::string& content) const {
    root.write(fs::relative(path, root.path()).string(), content);
  }
  std::string get(const fs::path& path) const {
    return root.read(fs::relative(path, root.path()).string());
  }

  CefServiceSetup setup() const {
    CefServiceSetup s;
    s.runtimeFolder = text(runtime);
    s.bundledFolder = text(bundled);
    s.downloadsFolder = text(downloads);
    s.target = [t = target] { return t; };
    s.words = {"linux_x64", "x64", "Linux (x64)", "orvel_web_engine-linux-x64.zip", "linux"};
    return s;
  }
  fs::path archive(const std::string& name, const std::vector<ArchiveEntry>& entries) const {
    const fs::path path = root.path() / name;
    EXPECT_TRUE(test_support::write_archive(path, entries, ArchiveForm::Zip));
    return path;
  }
  // The archive served at /webengine/… with the target naming its size and digest.
  void serve(LocalHttpServer& server, const fs::path& archive, int status = 200) {
    QFile file(text(archive));
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    target = CefVersionProvider::targetFor(
        "linux", "x64",
        {server.url(), QCryptographicHash::hash(bytes, QCryptographicHash::Sha256), bytes.size()});
    server.set_handler([bytes, status](const HttpExchange&) {
      HttpReply reply;
      reply.status = status;
      reply.body = status == 200 ? bytes : QByteArray("missing");
      reply.contentType = "application/zip";
      return reply;
    });
  }
  int downloads_left() const {
    return int(std::distance(fs::directory_iterator(downloads), fs::directory_iterator()));
  }
};

CefResult run(QCoro::Task<CefResult> task) { return QCoro::waitFor(std::move(task)); }

TEST(WebEngineTarget, the_linux_row_hangs_below_the_configured_host) {
  const QByteArray digest(32, 'd');
  const auto target =
      CefVersionProvider::targetFor("linux", "x64", {"https://dl.example/", digest, 4096});
  ASSERT_TRUE(target);
  EXPECT_EQ(target->version, "154.5.0");
  EXPECT_EQ(target->url, "https://dl.example/webengine/orvel_web_engine-linux-x64.zip");
  EXPECT_EQ(target->sizeBytes, 4096);
  EXPECT_EQ(target->sha256, digest);
  EXPECT_EQ(
      target->toJson().dump(),
      R"({"version":"154.5.0","url":"https://dl.example/webengine/orvel_web_engine-linux-x64.zip","size_bytes":4096})");
  EXPECT_EQ(CefVersionProvider::targetFor("linux", "arm64", kDownloadable), std::nullopt);
  EXPECT_EQ(CefVersionProvider::targetFor("linux", "x64", {})->sizeBytes, 160000000);
  // The archive is only offered when the build names its host, its size and its digest.
  const CefDownloadSettings incomplete[] = {
      {}, {"", digest, 4096}, {"https://dl.example", {}, 4096}, {"https://dl.example", digest, {}}};
  for (const auto& settings : incomplete) {
    EXPECT_EQ(CefVersionProvider::targetFor("windows", "x64", settings).value().url, "")
        << settings.host.toStdString() << " " << settings.sha256.size() << " "
        << settings.sizeBytes.value_or(-1);
  }
}

TEST(WebEngineRuntimeFolder, reads_the_recorded_version_tolerantly) {
  test_support::TempFolder folder;
  const struct {
    const char* file;  // nullptr: no version.json
    std::optional<QString> version;
    bool problem;
  } cases[] = {
      {nullptr, std::nullopt, false},
      {R"({"version": "154.5.0", "arch": "x64"})", "154.5.0", false},
      {R"({"version": null})", std::nullopt, false},
      {R"({"arch": "x64"})", std::nullopt, false},
      {R"({"version": 154})", std::nullopt, true},
      {R"(["154.5.0"])", std::nullopt, true},
      {"not json", std::nullopt, true},
  };
  for (const auto& c : cases) {
    fs::remove(folder.path() / "version.json");
    if (c.file) folder.write("version.json", c.file);
    QString problem;
    EXPECT_EQ(read_installed_version(folder.path(), &problem), c.version) << (c.file ? c.file : "");
    EXPECT_EQ(!problem.isEmpty(), c.problem) << (c.file ? c.file : "");
  }
}

TEST(WebEngineRuntimeFolder, an_install_swaps_in_whole_archives_only) {
  RuntimeFixture f;
  fs::create_directories(f.runtime / "locales");
  f.put(f.runtime / "kept.txt", "mine");
  f.put(f.runtime / "locales" / "old.pak", "old");
  const auto good =
      f.archive("good.zip", {kEngine, {"locales/en.pak", "en"}, {"kept.txt", "theirs"}});
  const auto installed = install_runtime_archive(good, f.runtime);
  ASSERT_TRUE(installed) << installed.error().text.toStdString();
  EXPECT_TRUE(holds_runtime(f.runtime));
  EXPECT_EQ(f.get(f.runtime / "kept.txt"), "theirs");
  EXPECT_TRUE(fs::exists(f.runtime / "locales" / "en.pak"));
  EXPECT_FALSE(fs::exists(f.runtime / "locales" / "old.pak"));  // a folder is replaced whole
  EXPECT_TRUE(fs::status(f.runtime / "libxr_web_engine.so").permissions() ==
              (fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
               fs::perms::others_read | fs::perms::others_exec));

  const struct {
    const char* name;
    std::vector<ArchiveEntry> entries;
  } refused[] = {
      {"no engine at the top", {{"sub/libxr_web_engine.so", "x"}, {"kept.txt", "bad"}}},
      {"escaping name", {kEngine, {"../outside.txt", "x"}, {"kept.txt", "bad"}}},
      {"link",
       {kEngine, {"kept.txt", "bad"}, {"evil", "", ArchiveEntry::Type::SymbolicLink, "/etc"}}},
  };
  for (const auto& r : refused) {
    const auto archive = f.archive(std::string(r.name) + ".zip", r.entries);
    EXPECT_FALSE(install_runtime_archive(archive, f.runtime)) << r.name;
    EXPECT_EQ(f.get(f.runtime / "kept.txt"), "theirs") << r.name;
  }
  // A cut archive (a download that stopped half way).
  const auto whole = f.archive("whole.zip", {kEngine, {"kept.txt", std::string(20000, 'x')}});
  const auto cut = f.root.path() / "cut.zip";
  fs::copy_file(whole, cut);
  fs::resize_file(cut, fs::file_size(whole) / 2);
  EXPECT_FALSE(install_runtime_archive(cut, f.runtime));
  EXPECT_EQ(f.get(f.runtime / "kept.txt"), "theirs");
  EXPECT_FALSE(fs::exists(f.root.path() / "data" / "outside.txt"));
  EXPECT_FALSE(fs::exists(f.runtime / "evil"));
  // No staging folder is left beside the runtime.
  EXPECT_EQ(
      std::distance(fs::directory_iterator(f.runtime.parent_path()), fs::directory_iterator()), 1);
}

TEST(WebEngineService, downloads_checks_and_installs_with_progress) {
  RuntimeFixture f;
  testing::TestCertificate certificate;
  ASSERT_EQ(certificate.error(), "");
  LocalHttpServer server([](const HttpExchange&) { return HttpReply{}; }, certificate.server());
  certificate.trust();
  f.serve(server,
          f.archive("engine.zip", {kEngine, {"resources/a.dat", std::string(300000, 'a')}}));
  CefService service(f.setup());
  QCoro::waitFor(service.init());
  EXPECT_TRUE(service.isSupported());
  EXPECT_FALSE(service.isInstalled());
  QStringList statuses;
  QObject::connect(&service, &CefService::changed, [&] {
    const QString status = service.statusMessage();
    if (!status.isEmpty() && (statuses.isEmpty() || statuses.back() != status)) statuses << status;
  });
  ASSERT_TRUE(run(service.downloadAndInstall()));
  EXPECT_TRUE(service.isInstalled());
  EXPECT_TRUE(service.isCefAvailable());
  EXPECT_FALSE(service.updateAvailable());
  EXPECT_EQ(service.cefPath(), text(f.runtime));
  EXPECT_EQ(service.installedVersion(), "154.5.0");
  EXPECT_GT(service.installedSizeBytes().value_or(0), 300000);
  EXPECT_DOUBLE_EQ(service.downloadProgress(), 1.0);
  EXPECT_EQ(statuses.front(), "Preparing download...");
  EXPECT_TRUE(statuses.filter("Downloading ").size() >= 1);
  EXPECT_EQ(statuses.mid(statuses.size() - 3),
            QStringList({"Extracting Orvel Web Engine...", "Configuring permissions...",
                         "Installation complete!"}));
  EXPECT_EQ(f.downloads_left(), 0);  // the archive goes once installed
  const std::string record = f.get(f.runtime / "version.json");
  EXPECT_LT(record.find("\"version\""), record.find("\"arch\""));
  EXPECT_LT(record.find("\"platform\": \"linux_x64\""), record.find("\"source_url\""));
  EXPECT_NE(record.find("\n  \"installed_at\""), std::string::npos);  // two-space indentation
}

TEST(WebEngineService, a_refused_or_damaged_download_installs_nothing) {
  RuntimeFixture f;
  LocalHttpServer server([](const HttpExchange&) { return HttpReply{}; });
  const auto archive = f.archive("engine.zip", {kEngine});
  const struct {
    const char* name;
    int status;
    std::function<void(CefTargetInfo&)> change;
    const char* error;
  } cases[] = {
      {"not found", 404, {}, "Failed to download Orvel Web Engine: HTTP 404"},
      {"other digest", 200, [](CefTargetInfo& t) { t.sha256 = QByteArray(32, 'x'); },
       "The file does not match its SHA-256"},
      {"other size", 200, [](CefTargetInfo& t) { t.sizeBytes -= 1; }, ""},
      {"no digest", 200, [](CefTargetInfo& t) { t.sha256.clear(); }, "names no SHA-256"},
  };
  for (const auto& c : cases) {
    f.serve(server, archive, c.status);
    if (c.change) c.change(*f.target);
    CefService service(f.setup());
    service.checkInstallation();
    const auto result = run(service.downloadAndInstall());
    ASSERT_FALSE(result) << c.name;
    EXPECT_TRUE(result.error().text.contains(c.error))
        << c.name << ": " << result.error().text.toStdString();
    EXPECT_EQ(service.statusMessage(), "Error: " + result.error().text) << c.name;
    EXPECT_FALSE(service.isDownloading());
    EXPECT_FALSE(service.isInstalled()) << c.name;
    EXPECT_EQ(f.downloads_left(), 0) << c.name;
  }
}

TEST(WebEngineService, local_archives_install_in_place_and_missing_ones_are_refused) {
  RuntimeFixture f;
  f.target = CefVersionProvider::targetFor("linux", "x64", kDownloadable);
  const auto archive = f.archive("picked.zip", {kEngine});
  CefService service(f.setup());
  service.checkInstallation();
  ASSERT_TRUE(run(service.installFromLocalFile(text(archive))));
  EXPECT_TRUE(service.isCefAvailable());
  EXPECT_TRUE(fs::exists(archive));  // the user's copy is read, never moved or deleted
  EXPECT_DOUBLE_EQ(service.downloadProgress(), 0.5);
  EXPECT_NE(f.get(f.runtime / "version.json").find(archive.string()), std::string::npos);

  const QString url = QStringLiteral("file://") + text(archive);
  EXPECT_TRUE(run(service.downloadAndInstall(url, QString("154.0.1"))));
  EXPECT_TRUE(service.updateAvailable());  // any other version is an update
  EXPECT_FALSE(service.isCefAvailable());

  const auto missing = run(service.installFromLocalFile(text(f.root.path() / "gone.zip")));
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().text.startsWith("Selected archive file does not exist"));
  const auto empty = run(service.downloadAndInstall(QString()));
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().text, "No download URL available for linux_x64.");
}

TEST(WebEngineService, the_programs_own_runtime_serves_until_the_user_installs_one) {
  RuntimeFixture f;  // no download host
  {
    CefService nothing(f.setup());
    nothing.checkInstallation();
    EXPECT_FALSE(nothing.isSupported());
    EXPECT_EQ(nothing.getCefPath(), std::nullopt);
    EXPECT_EQ(run(nothing.downloadAndInstall()).error().text,
              "Orvel Web Engine is not supported for linux_x64.");
    EXPECT_FALSE(QCoro::waitFor(nothing.promptDownloadDialog()));
  }
  fs::create_directories(f.bundled);
  f.put(f.bundled / "libxr_web_engine.so", "engine");
  f.target = CefVersionProvider::targetFor("linux", "x64", {});
  CefService service(f.setup());
  service.checkInstallation();
  EXPECT_TRUE(service.isSupported());
  EXPECT_EQ(service.cefPath(), text(f.bundled));
  EXPECT_TRUE(service.isCefAvailable());
  EXPECT_FALSE(service.updateAvailable());
  ASSERT_TRUE(run(service.installFromLocalFile(text(f.archive("mine.zip", {kEngine})))));
  EXPECT_EQ(service.cefPath(), text(f.runtime));
  ASSERT_TRUE(service.deleteCef());
  EXPECT_FALSE(fs::exists(f.runtime));
  EXPECT_EQ(service.cefPath(), text(f.bundled));  // the program's own copy is never deleted
}

TEST(WebEngineService, versions_compare_as_trimmed_texts) {
  RuntimeFixture f;
  f.target = CefVersionProvider::targetFor("linux", "x64", kDownloadable);
  fs::create_directories(f.runtime);
  f.put(f.runtime / "libxr_web_engine.so", "engine");
  const struct {
    const char* record;  // nullptr: no version.json
    bool available, update;
  } cases[] = {
      {R"({"version": " 154.5.0 "})", true, false},
      {R"({"version": "154.6.0"})", false, true},
      {R"({"version": "154.4.9"})", false, true},
      {nullptr, false, false},
  };
  for (const auto& c : cases) {
    fs::remove(f.runtime / "version.json");
    if (c.record) f.put(f.runtime / "version.json", c.record);
    CefService service(f.setup());
    service.checkInstallation();
    EXPECT_TRUE(service.isInstalled());
    EXPECT_EQ(service.isCefAvailable(), c.available) << (c.record ? c.record : "none");
    EXPECT_EQ(service.updateAvailable(), c.update) << (c.record ? c.record : "none");
  }
}

// The built program and engine beside the test programs' folder, when they were built.
fs::path build_folder() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path(); }

TEST(WebEngineService, the_renderer_loads_the_engine_from_the_installed_folder) {
  const fs::path renderer = build_folder() / "bin" / "xr_stage";
  const fs::path engine =
      build_folder() / "bin" / "lib" / "orvel_web_engine" / "libxr_web_engine.so";
  if (!fs::exists(renderer) || !fs::exists(engine))
    GTEST_SKIP() << "xr_stage or its engine not built";
  RuntimeFixture f;
  f.target = CefVersionProvider::targetFor("linux", "x64", kDownloadable);
  std::ifstream in(engine, std::ios::binary);
  const std::string library((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  CefService service(f.setup());
  service.checkInstallation();
  ASSERT_TRUE(run(service.installFromLocalFile(
      text(f.archive("engine.zip", {{"libxr_web_engine.so", library}})))));
  ASSERT_TRUE(service.getCefPath());

  // The renderer without a display, started with a folder; what it logs about the engine.
  const auto engine_log = [&](const QString& folder) {
    auto box = test_support::make_sandbox("orvelxr-web-engine-" + std::to_string(::getpid()));
    box.env["ORVELXR_PLATFORM"] = "";  // the fake platform has an engine of its own
    test_support::ChildProcess p(renderer.string(), {"--web-engine-path", folder.toStdString()},
                                 box.env);
    EXPECT_TRUE(p.wait_for_output("GPU Power Preference", std::chrono::seconds(60)));
    (void)p.wait_for_output("\x01", std::chrono::seconds(2));  // the plugins are built by then
    p.signal(SIGTERM);
    const auto status = p.wait(std::chrono::seconds(10));  // still running until asked to end
    fs::remove_all(box.dir);
    return std::pair(p.err(), status);
  };
  EXPECT_NE(engine_log(text(f.root.path() / "empty")).first.find("Failed to load the web engine"),
            std::string::npos);
  const auto [installed, status] = engine_log(*service.getCefPath());
  EXPECT_EQ(installed.find("Failed to load the web engine"), std::string::npos) << installed;
  EXPECT_EQ(status, std::optional<int>(0)) << installed;
}

}  // namespace
}  // namespace app::services::web_engine
