#pragma once
// The app's requests to services on the internet (updates, sign-in, analytics): HTTPS only (plain
// HTTP only to 127.0.0.1, where tests run their servers), every answer bounded in size and time,
// and no redirect to a less safe address.

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QPair>
#include <QString>
#include <QUrl>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include <QCoro/QCoroTask>
#include <tl/expected.hpp>

class QIODevice;

namespace app::services::online {

struct HttpError {
  enum class Kind { Refused, Network, Timeout, TooLarge };
  Kind kind = Kind::Network;
  QString text;
};

struct HttpAnswer {
  int status = 0;
  QByteArray body;
  QList<QPair<QByteArray, QByteArray>> headers;

  /// The first header named `name` (compared without regard to case), or none.
  std::optional<QByteArray> header(const QByteArray& name) const;
};

struct HttpRequest {
  QUrl url;
  QByteArray method = "GET";
  QByteArray body;
  QList<QPair<QByteArray, QByteArray>> headers;
  std::int64_t max_bytes = 1 << 20;
  std::chrono::milliseconds timeout = std::chrono::seconds(30);
  /// A server the user named themselves (a home media server): plain HTTP to any host is
  /// allowed, and redirects stay on the same origin, since the request carries its credential.
  bool user_server = false;
};

/// Whether the app may talk to `url`: HTTPS, or HTTP to 127.0.0.1.
bool allowed_url(const QUrl& url);

/// Whether `url` may name a server the user gave: HTTP or HTTPS with a host.
bool allowed_user_server_url(const QUrl& url);

/// The address as a log line may show it: scheme, host and path, never the query.
QString loggable_url(const QUrl& url);

/// Sends the request and reads the whole answer, whatever its status.
QCoro::Task<tl::expected<HttpAnswer, HttpError>> send(QNetworkAccessManager& network,
                                                      HttpRequest request);

/// Sends the request and writes the answer's body to `sink` as it arrives; a body longer than
/// `max_bytes` ends the transfer. `progress` hears the bytes written so far.
QCoro::Task<tl::expected<HttpAnswer, HttpError>> send_to(
    QNetworkAccessManager& network, HttpRequest request, QIODevice& sink,
    std::function<void(std::int64_t)> progress = {});

/// As `send_to`, with `progress` also hearing the length the answer declares (0 when it
/// declares none).
QCoro::Task<tl::expected<HttpAnswer, HttpError>> download_to(
    QNetworkAccessManager& network, HttpRequest request, QIODevice& sink,
    std::function<void(std::int64_t received, std::int64_t total)> progress);

/// Sends the request and does not wait: its answer is read and dropped.
void fire_and_forget(QNetworkAccessManager& network, HttpRequest request);

}  // namespace app::services::online
