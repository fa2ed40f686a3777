#include "app/services/checked_download.h"

#include <QCryptographicHash>
#include <QDir>
#include <QStandardPaths>

#include "app/services/online_http.h"

namespace app::services {
namespace {

tl::unexpected<DownloadError> fail(DownloadError::Kind kind, QString text) {
  return tl::unexpected(DownloadError{kind, std::move(text)});
}

}  // namespace

QString downloadsFolder() {
  const QString folder =
      QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
          .filePath(QStringLiteral("orvel_xr/downloads"));
  QDir().mkpath(folder);
  QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return folder;
}

QCoro::Task<tl::expected<DownloadedFile, DownloadError>> downloadChecked(
    QNetworkAccessManager& network, QUrl url, QString folder, QString namePattern,
    DownloadCheck check, std::function<void(std::int64_t, std::int64_t)> progress) {
  if (!online::allowed_url(url)) {
    co_return fail(
        DownloadError::Kind::Refused,
        QStringLiteral("Only HTTPS downloads are allowed: ") + online::loggable_url(url));
  }
  if (check.sizeBytes && (*check.sizeBytes <= 0 || *check.sizeBytes > check.maxBytes)) {
    co_return fail(DownloadError::Kind::Verification,
                   QStringLiteral("The file is larger than %1 bytes").arg(check.maxBytes));
  }
  auto file = std::make_shared<QTemporaryFile>(QDir(folder).filePath(namePattern));
  if (!file->open()) {
    co_return fail(DownloadError::Kind::Io,
                   QStringLiteral("Cannot create a download file in %1").arg(folder));
  }
  online::HttpRequest request;
  request.url = url;
  request.max_bytes = check.sizeBytes.value_or(check.maxBytes);
  request.timeout = check.timeout;
  request.headers.append(qMakePair(QByteArray("User-Agent"), QByteArray("orvelxr")));
  const std::int64_t expected = check.sizeBytes.value_or(0);
  std::function<void(std::int64_t)> heard = [progress, expected](std::int64_t bytes) {
    if (progress) progress(bytes, expected);
  };
  auto answer = co_await online::send_to(network, request, *file, heard);
  if (!answer) co_return fail(DownloadError::Kind::Network, answer.error().text);
  if (answer->status != 200) {
    co_return tl::unexpected(DownloadError{
        DownloadError::Kind::Network,
        QStringLiteral("The download answered HTTP %1").arg(answer->status), answer->status});
  }
  if (!file->flush()) co_return fail(DownloadError::Kind::Io, file->errorString());
  if (check.sizeBytes && file->size() != *check.sizeBytes) {
    co_return fail(DownloadError::Kind::Verification,
                   QStringLiteral("The file has %1 bytes instead of %2")
                       .arg(file->size())
                       .arg(*check.sizeBytes));
  }
  if (!check.sha256.isEmpty()) {
    file->seek(0);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(file.get()) || hash.result() != check.sha256) {
      co_return fail(DownloadError::Kind::Verification,
                     QStringLiteral("The file does not match its SHA-256"));
    }
  }
  file->close();
  co_return DownloadedFile{file};
}

}  // namespace app::services
