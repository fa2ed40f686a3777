// The Poly Haven page and its download dialog over a local server with recorded answers: the
// paging, the error and empty states, the choice of file, where a download lands (hostile ids
// included) and the screens as pictures.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QMetaObject>

#include "app/core/locator.h"
#include "app/features/environments/environment_files.h"
#include "app/features/environments/manage_environment_controller.h"
#include "app/features/environments/poly_haven_browser_controller.h"
#include "app/features/environments/poly_haven_download_controller.h"
#include "app/features/environments/poly_haven_paths.h"
#include "app/services/poly_haven_service.h"
#include "app/services/tests/local_http_server.h"
#include "app/testing/page_window.h"
#include "app/testing/screen_world.h"

namespace app::features::environments {
namespace {

namespace fs = std::filesystem;
namespace ph = services::polyheaven_client;
using app::testing::PageWindow;
using app::testing::ScreenWorld;
using services::PolyHavenDownloadOption;
using services::testing::HttpExchange;
using services::testing::HttpReply;
using services::testing::LocalHttpServer;

QByteArray thumbnail_png(QColor colour) {
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(colour);
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) {
      if (y > 30) image.setPixelColor(x, y, colour.darker(150 + x));
    }
  }
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png;
}

constexpr int k1k = 1572864;
constexpr int k2k = 6291456;

// A Poly Haven of `count` HDRIs, each with a 1k and a 2k EXR file.
class PolyHavenWorld {
 public:
  explicit PolyHavenWorld(int count) : count_(count) {
    service =
        &core::Locator::instance().add(std::make_unique<services::PolyHavenService>(server.url()),
                                       QStringLiteral("PolyHavenService"));
  }
  HttpReply answer(const HttpExchange& r) {
    if (r.target.startsWith("/assets")) {
      if (failing) return {503, "down for maintenance"};
      ph::Json all = ph::Json::object();
      const char* names[] = {"sunset_fairway", "brown_photostudio", "kloppenheim", "moonless_golf"};
      for (int i = 0; i < count_; ++i) {
        const std::string id = std::string(names[i % 4]) + (i < 4 ? "" : "_" + std::to_string(i));
        all[id] = {{"name", id},
                   {"type", 0},
                   {"thumbnail_url",
                    server.url(QStringLiteral("/thumb/%1.png").arg(i % 4)).toStdString()}};
      }
      return {200, QByteArray::fromStdString(all.dump())};
    }
    if (r.target.startsWith("/thumb/")) {
      const QColor colours[] = {QColor(250, 140, 60), QColor(90, 90, 110), QColor(60, 120, 200),
                                QColor(20, 30, 60)};
      return {200, thumbnail_png(colours[r.target.mid(7, 1).toInt()]), "image/png"};
    }
    if (r.target.startsWith("/files/")) {
      if (r.target.contains("nofiles")) return {404, ""};
      const std::string base = server.url().toStdString();
      return {200, QByteArray::fromStdString(ph::Json{
                       {"hdri",
                        {{"1k", {{"exr", {{"url", base + "/dl/1k.exr"}, {"size", k1k}}}}},
                         {"2k", {{"exr", {{"url", base + "/dl/2k.exr"}, {"size", k2k}}}}}}}}
                                                 .dump())};
    }
    if (r.target.startsWith("/dl/")) {
      return {200, QByteArray(r.target.contains("1k") ? k1k : k2k, 'e'), "image/x-exr"};
    }
    return {404, ""};
  }

  LocalHttpServer server{[this](const HttpExchange& r) { return answer(r); }};
  services::PolyHavenService* service = nullptr;
  bool failing = false;

 private:
  int count_;
};

std::vector<QQuickItem*> thumbnails(QQuickItem* root) {
  std::vector<QQuickItem*> out;
  if (root->objectName() == QLatin1String("assetThumbnail")) out.push_back(root);
  for (QQuickItem* child : root->childItems()) {
    for (QQuickItem* found : thumbnails(child)) out.push_back(found);
  }
  return out;
}

TEST(PolyHavenPaths, every_part_of_a_downloads_name_is_cleaned_and_kept_inside) {
  const fs::path assets = "/home/u/.local/share/orvel_xr/assets";
  PolyHavenDownloadOption o;
  o.category = QStringLiteral("hdri");
  o.resolution = QStringLiteral("2k");
  o.format = QStringLiteral("EXR");
  EXPECT_EQ(download_target(assets, QStringLiteral("X"), o), assets / "X" / "X_hdri_2k.exr");
  PolyHavenDownloadOption hostile;
  hostile.category = QStringLiteral("../../etc");
  hostile.resolution = QStringLiteral("/bin");
  hostile.format = QStringLiteral("SH;rm");
  EXPECT_EQ(download_target(assets, QStringLiteral("../../.bashrc"), hostile),
            assets / "_______bashrc" / "_______bashrc_______etc__bin.sh_rm");
  hostile.category.clear();
  EXPECT_EQ(download_target(assets, QStringLiteral("caf\u00e9 sky"), hostile),
            assets / "caf__sky" / "caf__sky__bin.sh_rm");
  EXPECT_EQ(download_target(assets, QString(), o), std::nullopt);
}

TEST(PolyHavenBrowser, pages_count_the_assets_and_per_page_returns_to_the_first) {
  ScreenWorld world;
  PolyHavenWorld haven(25);
  PolyHavenBrowserController page;
  QCoro::waitFor(page.search());
  ASSERT_EQ(page.count(), 25) << page.error().toStdString();
  EXPECT_EQ(page.totalPages(), 2);
  EXPECT_EQ(page.pageItems().size(), 24);
  EXPECT_EQ(page.pageItems()[0].toMap()["name"], "sunset fairway");
  EXPECT_EQ(page.pageItems()[0].toMap()["badge"], "HDRIS");
  page.previousPage();  // already first
  EXPECT_EQ(page.currentPage(), 1);
  page.nextPage();
  page.nextPage();  // already last
  EXPECT_EQ(page.currentPage(), 2);
  EXPECT_EQ(page.pageItems().size(), 1);
  EXPECT_EQ(page.showingText(), "Showing 25 - 25 of 25 assets");
  EXPECT_EQ(page.pageText(), "2 / 2");
  page.setPerPage(48);
  EXPECT_EQ(page.currentPage(), 1);
  EXPECT_EQ(page.totalPages(), 1);
  page.setPerPage(50);  // not offered
  EXPECT_EQ(page.perPage(), 48);
  EXPECT_EQ(haven.server.requests().front().target, "/assets?t=hdris");
}

TEST(PolyHavenBrowser, an_unreachable_catalogue_is_told_in_the_tables_words_not_as_a_raw_error) {
  ScreenWorld world;
  // Nothing listens on port 1 of the loopback: the connection is refused.
  core::Locator::instance().add(
      std::make_unique<services::PolyHavenService>(QStringLiteral("http://127.0.0.1:1")),
      QStringLiteral("PolyHavenService"));
  PolyHavenBrowserController page;
  QCoro::waitFor(page.search());
  EXPECT_EQ(page.error(),
            "The Poly Haven catalogue cannot be reached. Check the internet connection, then "
            "check again.");
}

TEST(PolyHavenBrowser, a_failed_search_shows_its_error_instead_of_the_list_until_checked_again) {
  ScreenWorld world;
  PolyHavenWorld haven(3);
  PolyHavenBrowserController page;
  QCoro::waitFor(page.search());
  ASSERT_EQ(page.count(), 3);
  haven.failing = true;
  QCoro::waitFor(page.search());
  EXPECT_EQ(page.error(), "PolyHavenApiException(503): down for maintenance (URI: " +
                              haven.server.url(QStringLiteral("/assets?t=hdris")) + ")");
  EXPECT_TRUE(page.checkedAgainText().isEmpty());
  // "Check again" with the same error: the page says that it did check.
  QCoro::waitFor(page.search());
  EXPECT_TRUE(page.checkedAgainText().startsWith("Checked again at "))
      << page.checkedAgainText().toStdString();
  haven.failing = false;
  QCoro::waitFor(page.search());
  EXPECT_TRUE(page.error().isEmpty());
  EXPECT_TRUE(page.checkedAgainText().isEmpty());
  EXPECT_EQ(page.count(), 3);
}

TEST(PolyHavenDownload, the_first_2k_or_1k_file_is_chosen_and_lands_in_the_assets_folder) {
  ScreenWorld world;
  PolyHavenWorld haven(1);
  PolyHavenDownloadController dialog;
  dialog.setAssetId(QStringLiteral("kloppen heim"));
  QCoro::waitFor(dialog.load());
  ASSERT_EQ(dialog.labels(), (QStringList{"1k - EXR (1.5 MB)", "2k - EXR (6.0 MB)"}));
  EXPECT_EQ(dialog.selectedIndex(), 0);  // "1k" comes first
  EXPECT_EQ(dialog.sizeText(), "File Size: 1.5 MB");
  dialog.select(1);
  QCoro::waitFor(dialog.download());
  ASSERT_TRUE(dialog.downloaded()) << dialog.error().toStdString();
  const fs::path assets = world.files->riRididAssetsPath().toStdString();
  EXPECT_EQ(*dialog.downloadedFile(), assets / "kloppen_heim" / "kloppen_heim_hdri_2k.exr");
  const auto listed = list_environments(assets);
  ASSERT_TRUE(listed && listed->size() == 1);
  EXPECT_EQ(listed->front().name, "kloppen_heim");
  EXPECT_DOUBLE_EQ(dialog.progress(), 1.0);
  EXPECT_EQ(dialog.percentText(), "100%");
}

TEST(PolyHavenDownload, without_options_the_download_button_does_nothing) {
  ScreenWorld world;
  PolyHavenWorld haven(1);
  PolyHavenDownloadController dialog;
  dialog.setAssetId(QStringLiteral("nofiles"));
  QCoro::waitFor(dialog.load());
  EXPECT_FALSE(dialog.loading());
  EXPECT_TRUE(dialog.error().startsWith("PolyHavenApiException(404)"));
  EXPECT_FALSE(dialog.hasSelection());
  const auto sent = haven.server.requests().size();
  QCoro::waitFor(dialog.download());
  EXPECT_EQ(haven.server.requests().size(), sent);
  EXPECT_FALSE(dialog.downloaded());
}

TEST(PolyHavenScreens, the_page_its_paging_and_the_download_dialog_are_saved_as_pictures) {
  ScreenWorld world;
  PolyHavenWorld haven(25);
  PageWindow screen;
  ASSERT_NE(screen.window, nullptr);
  screen.show(QString::fromLatin1(kPolyHavenBrowserPage));
  auto* grid = screen.find("assetGrid");
  ASSERT_NE(grid, nullptr);
  ASSERT_TRUE(services::testing::events_until([&] { return grid->isVisible(); }));
  // The thumbnails come from the local server.
  ASSERT_TRUE(services::testing::events_until(
      [&] {
        const auto images = thumbnails(screen.window->contentItem());
        return images.size() >= 10 && std::all_of(images.begin(), images.end(), [](QQuickItem* i) {
                 return i->property("status").toInt() == 1;  // Image.Ready
               });
      },
      std::chrono::seconds(20)));
  screen.settle();
  // 24 cards on the page, fewer in view: the scroll bar stands beside them.
  auto* scroll_bar = screen.find("assetScrollBar");
  ASSERT_NE(scroll_bar, nullptr);
  EXPECT_LT(scroll_bar->property("size").toReal(), 1.0);
  EXPECT_GT(scroll_bar->property("contentItem").value<QQuickItem*>()->opacity(), 0.0);
  screen.save(QStringLiteral("poly_haven_browser"));

  auto* controller = screen.top()->property("controller").value<QObject*>();
  QMetaObject::invokeMethod(controller, "nextPage");
  screen.settle();
  auto* showing = screen.find("showingText");
  ASSERT_NE(showing, nullptr);
  EXPECT_EQ(showing->property("text").toString(), "Showing 25 - 25 of 25 assets");
  screen.save(QStringLiteral("poly_haven_browser_last_page"));

  const QVariant asset = QVariantMap{{"id", "sunset_fairway"}, {"name", "sunset fairway"}};
  QMetaObject::invokeMethod(screen.top(), "showDownloadDialog", Q_ARG(QVariant, asset));
  QObject* dialog = nullptr;
  ASSERT_TRUE(services::testing::events_until([&] {
    dialog = screen.window->findChild<QObject*>(QStringLiteral("downloadDialog"));
    auto* download = dialog ? dialog->property("controller").value<QObject*>() : nullptr;
    return download && !download->property("loading").toBool();
  }));
  screen.settle();
  screen.save(QStringLiteral("poly_haven_download_dialog"));
  auto* download = dialog->property("controller").value<QObject*>();
  QMetaObject::invokeMethod(download, "startDownload");
  ASSERT_TRUE(
      services::testing::events_until([&] { return download->property("downloaded").toBool(); }));
  screen.settle();
  screen.save(QStringLiteral("poly_haven_downloaded"));
  QMetaObject::invokeMethod(dialog, "close");
  ASSERT_TRUE(services::testing::events_until([&] {
    return screen.window->findChild<QObject*>(QStringLiteral("downloadDialog")) == nullptr;
  }));

  haven.failing = true;
  QMetaObject::invokeMethod(controller, "performSearch");
  ASSERT_TRUE(services::testing::events_until([&] {
    auto* error = screen.find("searchError");
    return error && error->isVisible();
  }));
  screen.save(QStringLiteral("poly_haven_browser_error"));
  QMetaObject::invokeMethod(screen.find("checkAgainButton"), "clicked");
  ASSERT_TRUE(services::testing::events_until([&] {
    auto* checked = screen.find("checkedAgain");
    return checked && checked->isVisible();
  }));
  screen.save(QStringLiteral("poly_haven_browser_checked_again"));
}

TEST(PolyHavenScreens, the_manager_lists_what_was_downloaded_once_the_page_is_closed) {
  ScreenWorld world;
  PolyHavenWorld haven(2);
  PageWindow screen;
  ASSERT_NE(screen.window, nullptr);
  screen.show(QStringLiteral("features/environments/ManageEnvironment.qml"));
  auto* manager = screen.top()->property("controller").value<QObject*>();
  ASSERT_NE(manager, nullptr);
  QMetaObject::invokeMethod(manager, "browsePolyHaven");
  ASSERT_TRUE(services::testing::events_until(
      [&] { return screen.top() && screen.top()->objectName() == "PolyHavenBrowserPage"; }));
  world.folder.write("data/assets/kloppenheim/kloppenheim_hdri_2k.exr", "");
  core::AppRouter::shared().pop();
  ASSERT_TRUE(services::testing::events_until(
      [&] { return manager->property("entries").toList().size() == 1; }));
}

}  // namespace
}  // namespace app::features::environments
