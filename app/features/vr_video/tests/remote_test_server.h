#pragma once
// The scripted media server of the client tests: answers by request path (query left out) on
// 127.0.0.1 and records every request.

#include <QCoro/QCoroTask>
#include <QHash>
#include <QUrlQuery>

#include <ostream>
#include <utility>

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
  ScriptedMediaServer()
      : server_([this](const HttpExchange& exchange) {
          const QByteArray path = exchange.target.left(exchange.target.indexOf('?'));
          const auto it = routes_.find(path.isEmpty() ? exchange.target : path);
          if (it != routes_.end()) return *it;
          return HttpReply{404, "{}"};
        }) {}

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

/// Runs `task` on the test's event loop and gives its result.
template <class T>
T run(QCoro::Task<T> task) {
  return QCoro::waitFor(std::move(task));
}

}  // namespace app::features::vr_video::testing
