#pragma once
// The scripted media server of the client tests: answers by request path (query left out) on
// 127.0.0.1, over HTTP or, given a certificate, HTTPS, and records every request.

#include <QCoro/QCoroTask>
#include <QHash>
#include <QUrlQuery>

#include <chrono>
#include <map>
#include <optional>
#include <ostream>
#include <utility>

#include "app/core/signal_or_gone.h"
#include "app/features/vr_video/remote/remote_media_client.h"
#include "app/services/tests/local_http_server.h"

/// Failures show texts as text.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace app::features::vr_video::testing {

using services::testing::HttpExchange;
using services::testing::HttpReply;

class ScriptedMediaServer {
 public:
  explicit ScriptedMediaServer(std::optional<QSslConfiguration> tls = std::nullopt)
      : server_(
            [this](const HttpExchange& exchange) {
              const QByteArray path = exchange.target.left(exchange.target.indexOf('?'));
              const auto it = routes_.find(path.isEmpty() ? exchange.target : path);
              if (it != routes_.end()) return *it;
              return HttpReply{404, "{}"};
            },
            std::move(tls)) {}

  void route(const QByteArray& path, HttpReply reply) { routes_.insert(path, std::move(reply)); }
  void route(const QByteArray& path, int status, QByteArray body) {
    route(path, HttpReply{status, std::move(body)});
  }
  QString url(const QString& path = {}) const { return server_.url(path); }
  const std::vector<HttpExchange>& requests() const { return server_.requests(); }
  const HttpExchange& last() const { return server_.requests().back(); }

  /// The query of the last request, decoded, in its order.
  QList<QPair<QString, QString>> last_query() const {
    const QByteArray& target = last().target;
    const auto mark = target.indexOf('?');
    if (mark < 0) return {};
    return QUrlQuery(QString::fromLatin1(target.mid(mark + 1))).queryItems(QUrl::FullyDecoded);
  }

 private:
  QHash<QByteArray, HttpReply> routes_;
  services::testing::LocalHttpServer server_;
};

inline remote::RemoteMediaNode node(QString id, QString title, bool folder = true) {
  remote::RemoteMediaNode n;
  n.id = std::move(id);
  n.title = std::move(title);
  n.isFolder = folder;
  return n;
}

// A server in memory: listings by parent id, each answer after its own delay. Like a real
// client's request, an answer still pending when the client goes comes as a failure.
class ListingClient final : public remote::RemoteMediaClient {
 public:
  explicit ListingClient(QString id) { config_.id = std::move(id); }
  const remote::RemoteServerConfig& config() const override { return config_; }
  QCoro::Task<remote::RemoteResult<remote::RemoteNodes>> getLibraries() override {
    calls.push_back("libraries");
    if (!co_await answerAfter(delay)) co_return tl::unexpected(gone());
    if (fail) co_return tl::unexpected(remote::RemoteMediaException{{}, "Network error: down", {}});
    remote::RemoteNodes copy = libraries;  // GCC 12 moves from a member named in co_return
    co_return copy;
  }
  QCoro::Task<remote::RemoteResult<remote::RemoteNodes>> getChildren(QString parentId,
                                                                     QString search) override {
    calls.push_back(parentId + "|" + search);
    const auto wait = delays.count(parentId) ? delays[parentId] : delay;
    if (!co_await answerAfter(wait)) co_return tl::unexpected(gone());
    remote::RemoteNodes copy = children[parentId];
    co_return copy;
  }
  QCoro::Task<remote::RemoteResult<QString>> getStreamUrl(remote::RemoteMediaNode node,
                                                          remote::StreamQuality quality) override {
    streamRequests.push_back({node.id, quality});
    if (!co_await answerAfter(delay)) co_return tl::unexpected(gone());
    if (fail) co_return tl::unexpected(remote::RemoteMediaException{{}, "Network error: down", {}});
    QString address = streamUrl + node.id + "?q=" + QString::number(static_cast<int>(quality));
    co_return address;
  }
  QCoro::Task<void> reportPlaybackStopped(remote::RemoteMediaNode node,
                                          std::int64_t positionMs) override {
    stops.push_back({node.id, positionMs});
    co_return;
  }

  remote::RemoteServerConfig config_;
  remote::RemoteNodes libraries;
  std::map<QString, remote::RemoteNodes> children;
  std::map<QString, std::chrono::milliseconds> delays;
  std::chrono::milliseconds delay{1};
  bool fail = false;
  QStringList calls;
  QString streamUrl = "http://media.lan/stream/";
  std::vector<std::pair<QString, remote::StreamQuality>> streamRequests;
  std::vector<std::pair<QString, std::int64_t>> stops;

 private:
  // The wait goes with the client, which ends the awaiting call: false then.
  QCoro::Task<bool> answerAfter(std::chrono::milliseconds wait) {
    return core::wait_or_gone(&replies_, wait);
  }
  static remote::RemoteMediaException gone() { return {{}, "Network error: Cancelled", {}}; }
  QObject replies_;
};

/// Runs `task` on the test's event loop and gives its result.
template <class T>
T run(QCoro::Task<T> task) {
  return QCoro::waitFor(std::move(task));
}

}  // namespace app::features::vr_video::testing
