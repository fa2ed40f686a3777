#include "app/services/auth/google_loopback_sign_in.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>

#include <array>
#include <chrono>

#include <QCoro/QCoroAbstractSocket>
#include <QCoro/QCoroTcpServer>

#include "app/services/online_http.h"

namespace app::services::auth {
namespace {

using namespace std::chrono_literals;

constexpr std::int64_t kMaxRequestBytes = 8 * 1024;
constexpr auto kRequestReadLimit = 10s;
constexpr auto kNotConfigured = "Google sign-in is not available in this build";

QByteArray random_bytes(int count) {
  QByteArray bytes(count, Qt::Uninitialized);
  auto* generator = QRandomGenerator::system();
  for (auto& byte : bytes) byte = static_cast<char>(generator->bounded(256));
  return bytes;
}

AuthError cancelled(const QString& why) {
  return plain_error(AuthError::Kind::Other, QStringLiteral("canceled: ") + why);
}

void answer_page(QTcpSocket& socket, const char* status, const char* text) {
  const QByteArray body = QByteArray("<!doctype html><meta charset=\"utf-8\"><p>") + text + "</p>";
  socket.write(QByteArray("HTTP/1.1 ") + status +
               "\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\n"
               "Content-Length: " +
               QByteArray::number(body.size()) + "\r\n\r\n" + body);
  socket.flush();
  socket.disconnectFromHost();
}

// The query of the request line "GET /?code=…&state=… HTTP/1.1"; none when it is not one.
std::optional<QUrlQuery> request_query(const QByteArray& head) {
  const QByteArray line = head.left(head.indexOf("\r\n"));
  const auto parts = line.split(' ');
  if (parts.size() != 3 || parts[0] != "GET") return std::nullopt;
  const QUrl target(QString::fromLatin1(parts[1]));
  return QUrlQuery(target.query(QUrl::FullyEncoded));
}

// Reads one request head, bounded in size and time.
QCoro::Task<QByteArray> read_head(QTcpSocket* socket) {
  QByteArray head;
  const auto deadline = std::chrono::steady_clock::now() + kRequestReadLimit;
  while (!head.contains("\r\n\r\n") && head.size() < kMaxRequestBytes) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left <= 0ms) break;
    if (socket->bytesAvailable() == 0 && !co_await qCoro(socket).waitForReadyRead(left)) break;
    head += socket->read(kMaxRequestBytes - head.size());
  }
  co_return head;
}

}  // namespace

QString pkce_challenge(const QString& verifier);

namespace {

// Built outside the coroutine: GCC 12 cannot build braced lists of literals inside one.
QUrl consent_url(const GoogleClientSettings& settings, const QString& redirect,
                 const QString& verifier, const QString& state) {
  QUrl consent(settings.authorizationEndpoint);
  consent.setQuery(QUrlQuery{{QStringLiteral("client_id"), settings.clientId},
                             {QStringLiteral("redirect_uri"), redirect},
                             {QStringLiteral("response_type"), QStringLiteral("code")},
                             {QStringLiteral("scope"), QStringLiteral("openid email")},
                             {QStringLiteral("code_challenge"), pkce_challenge(verifier)},
                             {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
                             {QStringLiteral("state"), state}});
  return consent;
}

online::HttpRequest token_request(const GoogleClientSettings& settings, const QString& code,
                                  const QString& redirect, const QString& verifier) {
  QUrlQuery form{{QStringLiteral("code"), code},
                 {QStringLiteral("client_id"), settings.clientId},
                 {QStringLiteral("redirect_uri"), redirect},
                 {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                 {QStringLiteral("code_verifier"), verifier}};
  if (!settings.clientSecret.isEmpty()) {
    form.addQueryItem(QStringLiteral("client_secret"), settings.clientSecret);
  }
  online::HttpRequest request;
  request.url = QUrl(settings.tokenEndpoint);
  request.method = "POST";
  request.body = form.toString(QUrl::FullyEncoded).toLatin1();
  request.headers = {{QByteArray("Content-Type"), QByteArray("application/x-www-form-urlencoded")}};
  request.max_bytes = 64 * 1024;
  request.timeout = settings.requestTimeout;
  return request;
}

}  // namespace

QString base64url(const QByteArray& bytes) {
  return QString::fromLatin1(
      bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString pkce_challenge(const QString& verifier) {
  return base64url(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256));
}

GoogleLoopbackSignIn::GoogleLoopbackSignIn(GoogleClientSettings settings)
    : settings_(std::move(settings)), network_(std::make_unique<QNetworkAccessManager>()) {}

GoogleLoopbackSignIn::~GoogleLoopbackSignIn() = default;

QCoro::Task<AuthResult<void>> GoogleLoopbackSignIn::registerDesktop(QString clientId) {
  settings_.clientId = clientId;
  if (clientId.isEmpty()) {
    co_return tl::unexpected(
        plain_error(AuthError::Kind::NotConfigured, QString::fromLatin1(kNotConfigured)));
  }
  co_return AuthResult<void>{};
}

QCoro::Task<void> GoogleLoopbackSignIn::initialize() { co_return; }

QCoro::Task<AuthResult<GoogleAccount>> GoogleLoopbackSignIn::authenticate() {
  if (settings_.clientId.isEmpty()) {
    co_return tl::unexpected(
        plain_error(AuthError::Kind::NotConfigured, QString::fromLatin1(kNotConfigured)));
  }
  QTcpServer server;
  if (!server.listen(QHostAddress(QHostAddress::LocalHost), 0)) {
    co_return tl::unexpected(plain_error(
        AuthError::Kind::Other,
        QStringLiteral("The sign-in cannot listen on 127.0.0.1: ") + server.errorString()));
  }
  const QString redirect = QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort());
  const QString verifier = base64url(random_bytes(48));
  const QString state = base64url(random_bytes(24));
  const QUrl consent = consent_url(settings_, redirect, verifier, state);
  if (!online::allowed_url(consent) || !settings_.openBrowser || !settings_.openBrowser(consent)) {
    co_return tl::unexpected(
        plain_error(AuthError::Kind::Other, QStringLiteral("The sign-in page cannot be opened")));
  }

  // Requests that carry no answer (a browser's icon request) are turned away and the wait goes
  // on; the first that does decides, and the server closes after it.
  std::optional<QString> code;
  const auto deadline = std::chrono::steady_clock::now() + settings_.consentTimeout;
  while (!code) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left <= 0ms) break;
    QTcpSocket* socket = server.hasPendingConnections()
                             ? server.nextPendingConnection()
                             : co_await qCoro(server).waitForNewConnection(left);
    if (socket == nullptr) break;
    std::unique_ptr<QTcpSocket, void (*)(QTcpSocket*)> guard(
        socket, [](QTcpSocket* s) { s->deleteLater(); });
    const auto query = request_query(co_await read_head(socket));
    if (!query || (!query->hasQueryItem(QStringLiteral("state")) &&
                   !query->hasQueryItem(QStringLiteral("error")))) {
      answer_page(*socket, "404 Not Found", "Not found.");
      continue;
    }
    server.close();
    if (query->queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) != state) {
      answer_page(*socket, "400 Bad Request", "This sign-in answer does not belong to OrvelXR.");
      co_return tl::unexpected(plain_error(
          AuthError::Kind::Other, QStringLiteral("The sign-in answer does not match the request")));
    }
    if (query->hasQueryItem(QStringLiteral("error"))) {
      answer_page(*socket, "200 OK", "Sign-in cancelled. You can close this window.");
      co_return tl::unexpected(
          cancelled(query->queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded)));
    }
    code = query->queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    answer_page(*socket, "200 OK", "Signed in. You can close this window and return to OrvelXR.");
  }
  if (!code || code->isEmpty()) {
    co_return tl::unexpected(cancelled(QStringLiteral("no answer from the sign-in page")));
  }

  online::HttpRequest request = token_request(settings_, *code, redirect, verifier);
  auto answer = co_await online::send(*network_, std::move(request));
  if (!answer) {
    co_return tl::unexpected(
        plain_error(AuthError::Kind::Network,
                    QStringLiteral("network-request-failed: ") + answer.error().text));
  }
  const QJsonObject tokens = QJsonDocument::fromJson(answer->body).object();
  if (answer->status != 200) {
    co_return tl::unexpected(plain_error(
        AuthError::Kind::Other,
        QStringLiteral("Google sign-in failed: ") +
            tokens.value(QLatin1String("error")).toString(QStringLiteral("no tokens"))));
  }
  GoogleAccount account;
  if (auto id = tokens.value(QLatin1String("id_token")).toString(); !id.isEmpty()) {
    account.idToken = id;
  }
  if (auto access = tokens.value(QLatin1String("access_token")).toString(); !access.isEmpty()) {
    account.accessToken = access;
  }
  co_return account;
}

QCoro::Task<std::optional<QString>> GoogleLoopbackSignIn::authorizeScopes(GoogleAccount account,
                                                                          QStringList) {
  // The consent asked for "email" already; its access token is the authorisation.
  co_return account.accessToken;
}

QCoro::Task<AuthResult<void>> GoogleLoopbackSignIn::signOut() {
  // No Google token outlives the sign-in, so there is nothing to revoke.
  co_return AuthResult<void>{};
}

}  // namespace app::services::auth
