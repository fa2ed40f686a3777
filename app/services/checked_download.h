#pragma once
// A download the app keeps only when it is whole: written to a fresh private file (never one
// already on disk), bounded, and checked against the size and SHA-256 its source announced. The
// file is deleted on any failure and when the last copy of the result goes.

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QString>
#include <QTemporaryFile>
#include <QUrl>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>
#include <tl/expected.hpp>

namespace app::services {

struct DownloadError {
  enum class Kind { Refused, Network, Io, Verification };
  Kind kind = Kind::Network;
  QString text;
  int status = 0;  // the server's answer when it refused the download
};

/// What the file must be.
struct DownloadCheck {
  std::optional<std::int64_t> sizeBytes;  // exact; also the bound while it arrives
  QByteArray sha256;                      // raw digest; empty: not checked
  std::int64_t maxBytes = std::int64_t{256} << 20;
  std::chrono::milliseconds timeout = std::chrono::minutes(5);
};

/// A downloaded and checked file.
struct DownloadedFile {
  std::shared_ptr<QTemporaryFile> file;
  QString path() const { return file ? file->fileName() : QString(); }
};

/// The app's private folder of downloads ($XDG_CACHE_HOME/orvel_xr/downloads, 0700).
QString downloadsFolder();

/// Fetches `url` (HTTPS, or HTTP to 127.0.0.1) into a new file of `folder` named after
/// `namePattern` (a QTemporaryFile pattern). `progress` hears (bytes so far, bytes expected or 0).
QCoro::Task<tl::expected<DownloadedFile, DownloadError>> downloadChecked(
    QNetworkAccessManager& network, QUrl url, QString folder, QString namePattern,
    DownloadCheck check, std::function<void(std::int64_t, std::int64_t)> progress = {});

}  // namespace app::services
