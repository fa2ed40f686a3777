#include "app/services/poly_haven_service.h"

#include <QCryptographicHash>
#include <QDir>
#include <QIODevice>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <system_error>

#include "app/core/locator.h"
#include "app/services/log.h"
#include "app/services/online_http.h"
#include "shared/common_kox/numeric.h"

#ifndef ORVELXR_POLY_HAVEN_API
#define ORVELXR_POLY_HAVEN_API ""
#endif
#ifndef ORVELXR_POLY_HAVEN_SITE
#define ORVELXR_POLY_HAVEN_SITE ""
#endif

namespace app::services {
namespace {

namespace ph = polyheaven_client;
using ph::Json;
using ph::PolyHavenApiException;

// A download without a size in the tree is still bounded.
constexpr std::int64_t kMaxDownloadBytes = std::int64_t{4} << 30;
// Search results whose details are fetched.
constexpr std::size_t kMaxSearchDetails = 30;

QString without_trailing_slash(QString url) {
  while (url.endsWith(QLatin1Char('/'))) url.chop(1);
  return url;
}

// Writes through to the file and hashes what passes.
class HashingSink : public QIODevice {
 public:
  explicit HashingSink(QIODevice& out) : out_(out), hash_(QCryptographicHash::Md5) {
    open(QIODevice::WriteOnly);
  }
  QByteArray md5() const { return hash_.result().toHex(); }

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 size) override {
    const qint64 written = out_.write(data, size);
    if (written > 0) hash_.addData(QByteArrayView(data, written));
    return written;
  }

 private:
  QIODevice& out_;
  QCryptographicHash hash_;
};

PolyHavenApiException download_error(const QString& message, const QString& url, int status = 0) {
  return {status, message, url};
}

QString text_of(const Json& value) {
  return QString::fromStdString(value.is_string() ? value.get<std::string>() : value.dump());
}

}  // namespace

QString PolyHavenDownloadOption::formattedSize() const {
  if (!size || *size == 0) return {};
  if (*size > 1048575) return QString::number(double(*size) / 1048576.0, 'f', 1) + " MB";
  return QString::number(double(*size) / 1024.0, 'f', 1) + " KB";
}

QString PolyHavenDownloadOption::label() const {
  QString out;
  if (!category.isEmpty() && category != QLatin1String("hdri"))
    out += category + QStringLiteral(" \u2022 ");
  out += resolution + QStringLiteral(" - ") + format;
  if (const QString s = formattedSize(); !s.isEmpty()) out += QStringLiteral(" (") + s + ')';
  return out;
}

std::vector<PolyHavenDownloadOption> download_options(const Json& files) {
  std::vector<PolyHavenDownloadOption> all;
  if (!files.is_object()) return all;
  for (const auto& [category, resolutions] : files.items()) {
    if (!resolutions.is_object()) continue;
    for (const auto& [resolution, formats] : resolutions.items()) {
      if (!formats.is_object()) continue;
      for (const auto& [format, file] : formats.items()) {
        if (!file.is_object() || !file.contains("url")) continue;
        PolyHavenDownloadOption o;
        o.category = QString::fromStdString(category);
        o.resolution = QString::fromStdString(resolution);
        o.format = QString::fromStdString(format).toUpper();
        o.url = text_of(file["url"]);
        if (const auto& size = file.value("size", Json()); size.is_number()) {
          o.size = common_kox::saturating_cast<std::int64_t>(size.get<double>());
        }
        if (const auto& md5 = file.value("md5", Json()); md5.is_string()) {
          o.md5 = QString::fromStdString(md5.get<std::string>()).toLower();
        }
        all.push_back(std::move(o));
      }
    }
  }
  const auto pick = [&](auto keep) {
    std::vector<PolyHavenDownloadOption> out;
    for (const auto& o : all) {
      if (keep(o)) out.push_back(o);
    }
    return out;
  };
  auto hdri_exr = pick([](const auto& o) {
    return o.category.toLower() == QLatin1String("hdri") && o.format == QLatin1String("EXR");
  });
  if (!hdri_exr.empty()) return hdri_exr;
  auto exr = pick([](const auto& o) { return o.format == QLatin1String("EXR"); });
  if (!exr.empty()) return exr;
  return all;
}

QString polyHavenApiBaseUrl() {
  return without_trailing_slash(QStringLiteral(ORVELXR_POLY_HAVEN_API));
}
QString polyHavenSiteUrl() {
  return without_trailing_slash(QStringLiteral(ORVELXR_POLY_HAVEN_SITE));
}

PolyHavenService::PolyHavenService(QObject* parent)
    : PolyHavenService(polyHavenApiBaseUrl(), parent) {}

PolyHavenService::PolyHavenService(QString baseUrl, QObject* parent)
    : QObject(parent),
      network_(std::make_unique<QNetworkAccessManager>()),
      client_(std::make_unique<ph::PolyHavenClient>(without_trailing_slash(std::move(baseUrl)),
                                                    *network_)) {}

PolyHavenService::~PolyHavenService() = default;

PolyHavenService& PolyHavenService::to() {
  return core::Locator::instance().get<PolyHavenService>();
}

QCoro::Task<ph::PolyHavenResult<std::vector<ph::Asset>>> PolyHavenService::fetchAssets(
    QString text, ph::AssetType type) {
  const QString query = text.trimmed();
  std::vector<ph::Asset> out;
  if (query.isEmpty()) {
    auto listing = client_->getAssets(type);
    auto assets = co_await listing;
    if (!assets) co_return tl::unexpected(assets.error());
    for (auto& [id, asset] : *assets) out.push_back(std::move(asset));
    co_return out;
  }
  auto searching = client_->search(query, type);
  auto found = co_await searching;
  if (!found) co_return tl::unexpected(found.error());
  const std::size_t count = std::min(found->results.size(), kMaxSearchDetails);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string slug = found->results[i].slug;
    auto details = client_->getAssetInfo(slug);
    auto asset = co_await details;
    if (!asset) {
      log()->debug("Error loading asset info for {}: {}", slug, asset.error().text().toStdString());
      continue;
    }
    out.push_back(std::move(*asset));
  }
  co_return out;
}

QCoro::Task<ph::PolyHavenResult<std::vector<PolyHavenDownloadOption>>>
PolyHavenService::getDownloadOptions(QString assetId) {
  auto request = client_->getAssetFiles(assetId.toStdString());
  auto files = co_await request;
  if (!files) co_return tl::unexpected(files.error());
  co_return download_options(*files);
}

QCoro::Task<ph::PolyHavenResult<std::filesystem::path>> PolyHavenService::downloadFile(
    PolyHavenDownloadOption option, std::filesystem::path target, Progress progress) {
  const QString url = option.url;
  const QUrl address(url);
  if (!online::allowed_url(address)) {
    co_return tl::unexpected(download_error(
        QStringLiteral("Not a secure address: ") + online::loggable_url(address), url));
  }
  std::error_code error;
  std::filesystem::create_directories(target.parent_path(), error);
  if (error) {
    co_return tl::unexpected(download_error(QString::fromStdString(error.message()), url));
  }
  QSaveFile file(QString::fromStdString(target.string()));
  if (!file.open(QIODevice::WriteOnly))
    co_return tl::unexpected(download_error(file.errorString(), url));
  HashingSink sink(file);
  online::HttpRequest request;
  request.url = address;
  request.max_bytes = option.size && *option.size > 0 ? *option.size : kMaxDownloadBytes;
  // A fresh client for each download, gone with it.
  QNetworkAccessManager network;
  auto transfer = online::download_to(network, request, sink, std::move(progress));
  auto answer = co_await transfer;
  const auto fail = [&](PolyHavenApiException e) {
    file.cancelWriting();
    return tl::unexpected(std::move(e));
  };
  if (!answer) {
    auto failure = download_error(answer.error().text, url);
    failure.unreachable = answer.error().kind == online::HttpError::Kind::Network ||
                          answer.error().kind == online::HttpError::Kind::Timeout;
    co_return fail(std::move(failure));
  }
  if (answer->status != 200) {
    co_return fail(
        download_error(QStringLiteral("HTTP %1 when downloading %2").arg(answer->status).arg(url),
                       url, answer->status));
  }
  if (option.size && *option.size > 0 && file.size() != *option.size) {
    co_return fail(download_error(QStringLiteral("The download is %1 bytes, %2 were expected")
                                      .arg(file.size())
                                      .arg(*option.size),
                                  url));
  }
  if (option.md5 && QString::fromLatin1(sink.md5()) != *option.md5) {
    co_return fail(download_error(QStringLiteral("The download does not match its checksum"), url));
  }
  if (!file.commit()) co_return fail(download_error(file.errorString(), url));
  co_return target;
}

}  // namespace app::services
