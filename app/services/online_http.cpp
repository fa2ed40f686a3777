#include "app/services/online_http.h"

#include <QHostAddress>
#include <QIODevice>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <algorithm>
#include <memory>

#include "app/core/signal_or_gone.h"

namespace app::services::online {
namespace {

tl::unexpected<HttpError> failure(HttpError::Kind kind, const QString& text) {
  return tl::unexpected(HttpError{kind, text});
}

QNetworkRequest network_request(const HttpRequest& request) {
  QNetworkRequest out(request.url);
  out.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                   request.user_server ? QNetworkRequest::SameOriginRedirectPolicy
                                       : QNetworkRequest::NoLessSafeRedirectPolicy);
  out.setMaximumRedirectsAllowed(5);
  out.setTransferTimeout(static_cast<int>(request.timeout.count()));
  for (const auto& [name, value] : request.headers) out.setRawHeader(name, value);
  return out;
}

QNetworkReply* start(QNetworkAccessManager& network, const HttpRequest& request) {
  return network.sendCustomRequest(network_request(request), request.method, request.body);
}

// Ends a reply: its handlers refer to the finished request's frame, so none may run after it.
struct ReplyGuard {
  QPointer<QNetworkReply> reply;
  ~ReplyGuard() {
    if (!reply) return;
    QObject::disconnect(reply, nullptr, nullptr, nullptr);
    reply->deleteLater();
  }
};

// Reads the reply into `sink` until it finishes; the body is cut off past `max_bytes`. The reply
// may go with its manager meanwhile, which fails the request.
QCoro::Task<tl::expected<HttpAnswer, HttpError>> drain(
    QNetworkReply* started, HttpRequest request, QIODevice* sink,
    std::function<void(std::int64_t, std::int64_t)> progress) {
  ReplyGuard guard{started};
  QNetworkReply* reply = started;
  HttpAnswer answer;
  std::int64_t received = 0;
  std::int64_t declared = 0;
  bool too_large = false;
  bool write_failed = false;
  auto take = [&] {
    const QByteArray chunk = reply->readAll();
    if (chunk.isEmpty()) return;
    received += chunk.size();
    if (received > request.max_bytes) {
      too_large = true;
      reply->abort();
      return;
    }
    if (sink == nullptr) {
      answer.body += chunk;
    } else if (sink->write(chunk) != chunk.size()) {
      write_failed = true;
      reply->abort();
      return;
    }
    if (progress) progress(received, declared);
  };
  QObject::connect(reply, &QIODevice::readyRead, reply, take);
  // A declared length beyond the bound ends the transfer before its body is read.
  QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
    const auto length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid()) declared = std::max<std::int64_t>(0, length.toLongLong());
    if (length.isValid() && length.toLongLong() > request.max_bytes) {
      too_large = true;
      reply->abort();
    }
  });
  if (!reply->isFinished()) co_await core::signal_or_gone(reply, &QNetworkReply::finished);
  if (!guard.reply) co_return failure(HttpError::Kind::Network, QStringLiteral("Cancelled"));
  if (!too_large && !write_failed) take();
  if (too_large) {
    co_return failure(HttpError::Kind::TooLarge,
                      QStringLiteral("The answer is larger than %1 bytes").arg(request.max_bytes));
  }
  if (write_failed) {
    co_return failure(HttpError::Kind::Network, QStringLiteral("The download cannot be stored"));
  }
  answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  answer.headers = reply->rawHeaderPairs();
  const auto error = reply->error();
  if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError) {
    co_return failure(HttpError::Kind::Timeout, QStringLiteral("The request timed out"));
  }
  // An HTTP error status still carries the service's answer; only a failed transfer fails.
  if (error != QNetworkReply::NoError && answer.status == 0) {
    co_return failure(HttpError::Kind::Network, reply->errorString());
  }
  if (answer.status == 0) co_return failure(HttpError::Kind::Network, QStringLiteral("No answer"));
  co_return answer;
}

}  // namespace

std::optional<QByteArray> HttpAnswer::header(const QByteArray& name) const {
  for (const auto& [key, value] : headers) {
    if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
  }
  return std::nullopt;
}

bool allowed_url(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("https")) return true;
  return scheme == QLatin1String("http") && url.host() == QLatin1String("127.0.0.1");
}

bool allowed_user_server_url(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  return scheme == QLatin1String("https") || scheme == QLatin1String("http");
}

// The check that fits the request's kind of server.
static bool allowed_request(const HttpRequest& request) {
  return request.user_server ? allowed_user_server_url(request.url) : allowed_url(request.url);
}

QString loggable_url(const QUrl& url) {
  return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

QCoro::Task<tl::expected<HttpAnswer, HttpError>> send(QNetworkAccessManager& network,
                                                      HttpRequest request) {
  if (!allowed_request(request)) {
    co_return failure(HttpError::Kind::Refused,
                      QStringLiteral("Not a secure address: ") + loggable_url(request.url));
  }
  QNetworkReply* reply = start(network, request);
  co_return co_await drain(reply, std::move(request), nullptr, {});
}

QCoro::Task<tl::expected<HttpAnswer, HttpError>> send_to(
    QNetworkAccessManager& network, HttpRequest request, QIODevice& sink,
    std::function<void(std::int64_t)> progress) {
  std::function<void(std::int64_t, std::int64_t)> received;
  if (progress) received = [progress](std::int64_t bytes, std::int64_t) { progress(bytes); };
  co_return co_await download_to(network, std::move(request), sink, std::move(received));
}

QCoro::Task<tl::expected<HttpAnswer, HttpError>> download_to(
    QNetworkAccessManager& network, HttpRequest request, QIODevice& sink,
    std::function<void(std::int64_t received, std::int64_t total)> progress) {
  if (!allowed_request(request)) {
    co_return failure(HttpError::Kind::Refused,
                      QStringLiteral("Not a secure address: ") + loggable_url(request.url));
  }
  QNetworkReply* reply = start(network, request);
  co_return co_await drain(reply, std::move(request), &sink, std::move(progress));
}

void fire_and_forget(QNetworkAccessManager& network, HttpRequest request) {
  if (!allowed_request(request)) return;
  QNetworkReply* reply = start(network, request);
  QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply] { reply->readAll(); });
  QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}

}  // namespace app::services::online
