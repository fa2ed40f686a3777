#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the online services' tests: each request is answered
// by the test's handler and recorded. A handler may also leave a request unanswered (to show a
// timeout) or send more bytes than it declares.

#include <QByteArray>
#include <QHash>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace app::services::testing {

struct HttpExchange {
  QByteArray method;
  QByteArray target;                      // path and query as sent
  QHash<QByteArray, QByteArray> headers;  // names in lower case
  QByteArray body;
};

struct HttpReply {
  int status = 200;
  QByteArray body;
  QByteArray contentType = "application/json";
  bool hang = false;                             // never answer
  QList<QPair<QByteArray, QByteArray>> headers;  // sent besides the usual ones
};

class LocalHttpServer {
 public:
  using Handler = std::function<HttpReply(const HttpExchange&)>;

  explicit LocalHttpServer(Handler handler) : LocalHttpServer(std::move(handler), std::nullopt) {}
  /// With `tls`, the server speaks HTTPS with that certificate and key.
  LocalHttpServer(Handler handler, std::optional<QSslConfiguration> tls)
      : handler_(std::move(handler)), tls_(tls.has_value()) {
    if (tls) {
      auto secure = std::make_unique<QSslServer>();
      secure->setSslConfiguration(*tls);
      server_ = std::move(secure);
    } else {
      server_ = std::make_unique<QTcpServer>();
    }
    server_->listen(QHostAddress(QHostAddress::LocalHost), 0);
    // QSslServer reports a connection once its handshake is done.
    QObject::connect(server_.get(), &QTcpServer::pendingConnectionAvailable, server_.get(),
                     [this] { accept(); });
  }

  /// "http://127.0.0.1:<port>" followed by `path`.
  QString url(const QString& path = {}) const {
    return QStringLiteral("%1://127.0.0.1:%2")
               .arg(tls_ ? QStringLiteral("https") : QStringLiteral("http"))
               .arg(server_->serverPort()) +
           path;
  }
  const std::vector<HttpExchange>& requests() const { return requests_; }
  void set_handler(Handler handler) { handler_ = std::move(handler); }

 private:
  struct Connection {
    QTcpSocket* socket = nullptr;
    QByteArray buffer;
  };

  void accept() {
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
      auto connection = std::make_shared<Connection>();
      connection->socket = socket;
      QObject::connect(socket, &QTcpSocket::readyRead, socket,
                       [this, connection] { read(*connection); });
      QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
  }

  void read(Connection& c) {
    c.buffer += c.socket->readAll();
    const auto end = c.buffer.indexOf("\r\n\r\n");
    if (end < 0) return;
    HttpExchange exchange;
    const auto lines = c.buffer.left(end).split('\n');
    const auto first = lines.value(0).trimmed().split(' ');
    exchange.method = first.value(0);
    exchange.target = first.value(1);
    qsizetype length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const auto colon = lines[i].indexOf(':');
      if (colon < 0) continue;
      const auto name = lines[i].left(colon).trimmed().toLower();
      const auto value = lines[i].mid(colon + 1).trimmed();
      exchange.headers.insert(name, value);
      if (name == "content-length") length = value.toLongLong();
    }
    if (c.buffer.size() < end + 4 + length) return;
    exchange.body = c.buffer.mid(end + 4, length);
    c.buffer.remove(0, end + 4 + length);
    requests_.push_back(exchange);
    const HttpReply reply = handler_(exchange);
    if (reply.hang) return;
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) +
                     " X\r\nContent-Type: " + reply.contentType +
                     "\r\nContent-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    for (const auto& [name, value] : reply.headers) out += name + ": " + value + "\r\n";
    out += "Connection: close\r\n\r\n" + reply.body;
    c.socket->write(out);
    c.socket->disconnectFromHost();
  }

  std::unique_ptr<QTcpServer> server_;
  Handler handler_;
  bool tls_ = false;
  std::vector<HttpExchange> requests_;
};

}  // namespace app::services::testing
