#include "app/services/auth/firebase_handler.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include "app/services/online_http.h"

namespace app::services::auth {

struct FirebaseHandler::Answer {
  QJsonObject body;
};

namespace {

constexpr auto kNotConfigured = "Sign-in is not available in this build";
// An account answer is a few KiB; anything larger is not the identity service's.
constexpr std::int64_t kMaxAnswerBytes = 256 * 1024;

std::optional<QString> text_of(const QJsonObject& object, const char* key) {
  const auto value = object.value(QLatin1String(key));
  if (!value.isString() || value.toString().isEmpty()) return std::nullopt;
  return value.toString();
}

QByteArray json_body(const QJsonObject& object) {
  return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The account of a sign-in answer, completed by the lookup answer's record when there is one.
FirebaseUser user_of(const QJsonObject& sign_in, const QJsonObject& record) {
  FirebaseUser user;
  const QJsonObject& best = record.isEmpty() ? sign_in : record;
  user.uid = text_of(best, "localId").value_or(text_of(sign_in, "localId").value_or(QString()));
  user.email = text_of(best, "email");
  if (!user.email) user.email = text_of(sign_in, "email");
  user.displayName = text_of(best, "displayName");
  if (!user.displayName) user.displayName = text_of(sign_in, "displayName");
  user.photoURL = text_of(best, "photoUrl");
  if (!user.photoURL) user.photoURL = text_of(sign_in, "photoUrl");
  user.phoneNumber = text_of(best, "phoneNumber");
  user.emailVerified = best.value(QLatin1String("emailVerified")).toBool(false) ||
                       sign_in.value(QLatin1String("emailVerified")).toBool(false);
  user.tenantId = text_of(best, "tenantId");
  user.refreshToken = text_of(sign_in, "refreshToken");
  for (const auto& entry : record.value(QLatin1String("providerUserInfo")).toArray()) {
    const QJsonObject info = entry.toObject();
    auto provider = text_of(info, "providerId");
    if (!provider) continue;
    user.providerData.push_back({*provider, text_of(info, "rawId"), text_of(info, "displayName"),
                                 text_of(info, "photoUrl"), text_of(info, "email"),
                                 text_of(info, "phoneNumber")});
  }
  return user;
}

// The bodies and requests are built outside the coroutines: GCC 12 cannot build braced lists of
// literals inside one.
QByteArray password_body(const QString& email, const QString& password) {
  return json_body({{QStringLiteral("email"), email},
                    {QStringLiteral("password"), password},
                    {QStringLiteral("returnSecureToken"), true}});
}

QByteArray lookup_body(const QString& id_token) {
  return json_body({{QStringLiteral("idToken"), id_token}});
}

QByteArray reset_body(const QString& email) {
  return json_body({{QStringLiteral("requestType"), QStringLiteral("PASSWORD_RESET")},
                    {QStringLiteral("email"), email}});
}

QByteArray idp_body(const std::optional<QString>& access_token,
                    const std::optional<QString>& id_token) {
  QUrlQuery post;
  if (id_token) post.addQueryItem(QStringLiteral("id_token"), *id_token);
  if (access_token) post.addQueryItem(QStringLiteral("access_token"), *access_token);
  post.addQueryItem(QStringLiteral("providerId"), QStringLiteral("google.com"));
  return json_body({{QStringLiteral("postBody"), post.toString(QUrl::FullyEncoded)},
                    {QStringLiteral("requestUri"), QStringLiteral("http://127.0.0.1")},
                    {QStringLiteral("returnSecureToken"), true},
                    {QStringLiteral("returnIdpCredential"), true}});
}

online::HttpRequest identity_request(const QString& base, const QString& method, const QString& key,
                                     QByteArray body, std::chrono::milliseconds timeout) {
  // The key travels in the query, which no log line shows.
  QUrl url(base + QStringLiteral("accounts:") + method);
  url.setQuery(QUrlQuery{{QStringLiteral("key"), key}});
  online::HttpRequest request;
  request.url = url;
  request.method = "POST";
  request.body = std::move(body);
  request.headers = {{QByteArray("Content-Type"), QByteArray("application/json")}};
  request.max_bytes = kMaxAnswerBytes;
  request.timeout = timeout;
  return request;
}

online::HttpRequest token_request(const QString& base, const QString& key,
                                  const QString& refresh_token, std::chrono::milliseconds timeout) {
  QUrl url(base + QStringLiteral("token"));
  url.setQuery(QUrlQuery{{QStringLiteral("key"), key}});
  QUrlQuery form{{QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                 {QStringLiteral("refresh_token"), refresh_token}};
  online::HttpRequest request;
  request.url = url;
  request.method = "POST";
  request.body = form.toString(QUrl::FullyEncoded).toUtf8();
  request.headers = {{QByteArray("Content-Type"), QByteArray("application/x-www-form-urlencoded")}};
  request.max_bytes = kMaxAnswerBytes;
  request.timeout = timeout;
  return request;
}

QJsonObject renewed_sign_in(const QString& uid, const QString& refresh_token) {
  return {{QStringLiteral("localId"), uid}, {QStringLiteral("refreshToken"), refresh_token}};
}

AuthError network_error(const QString& why) {
  return plain_error(AuthError::Kind::Network, QStringLiteral("network-request-failed: ") + why);
}

// The identity service's refusal, or a failure when the answer is not one of its own.
AuthError refusal(int status, const QJsonObject& object) {
  const QString message =
      object.value(QLatin1String("error")).toObject().value(QLatin1String("message")).toString();
  if (message.isEmpty()) {
    return network_error(QStringLiteral("the identity service answered %1").arg(status));
  }
  const QString detail = message.section(QLatin1Char(':'), 1).trimmed();
  return identity_error(identity_code(message), detail.isEmpty() ? message : detail);
}

}  // namespace

QString identity_code(const QString& service_message) {
  const QString word = service_message.section(QLatin1Char(':'), 0, 0).trimmed();
  if (word == QLatin1String("EMAIL_NOT_FOUND")) return QStringLiteral("user-not-found");
  if (word == QLatin1String("INVALID_PASSWORD")) return QStringLiteral("wrong-password");
  if (word == QLatin1String("EMAIL_EXISTS")) return QStringLiteral("email-already-in-use");
  if (word == QLatin1String("TOO_MANY_ATTEMPTS_TRY_LATER")) {
    return QStringLiteral("too-many-requests");
  }
  return word.toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
}

FirebaseHandler::FirebaseHandler(IdentitySettings settings)
    : settings_(std::move(settings)),
      session_(settings_.sessionFile),
      network_(std::make_unique<QNetworkAccessManager>()) {}

FirebaseHandler::~FirebaseHandler() = default;

AuthResult<void> FirebaseHandler::initialize(const ProjectOptionsMap& options) {
  auto parsed = project_options(options);
  if (!parsed) return tl::unexpected(parsed.error());
  options_ = std::move(*parsed);
  initialised_ = true;
  if (enabled()) user_ = session_.load();
  // The remembered account is signed in at once; its session is checked in the background.
  if (user_) (void)refresh_remembered();
  return {};
}

std::optional<FirebaseUser> FirebaseHandler::currentUser() const { return user_; }

void FirebaseHandler::userChanges(UserChanged changed) { watchers_.push_back(std::move(changed)); }

void FirebaseHandler::set_user(std::optional<FirebaseUser> user) {
  user_ = std::move(user);
  const auto watchers = watchers_;
  for (const auto& watcher : watchers) watcher(user_);
}

AuthResult<void> FirebaseHandler::usable() const {
  if (!initialised_) {
    return tl::unexpected(
        plain_error(AuthError::Kind::Other, QStringLiteral("The identity client is not set up")));
  }
  if (!enabled()) {
    return tl::unexpected(
        plain_error(AuthError::Kind::NotConfigured, QString::fromLatin1(kNotConfigured)));
  }
  return {};
}

QCoro::Task<AuthResult<FirebaseHandler::Answer>> FirebaseHandler::call(QString method,
                                                                       QByteArray body) {
  auto answer = co_await online::send(
      *network_, identity_request(settings_.identityBase, method, options_.apiKey, std::move(body),
                                  settings_.timeout));
  if (!answer) co_return tl::unexpected(network_error(answer.error().text));
  QJsonParseError parse{};
  const auto document = QJsonDocument::fromJson(answer->body, &parse);
  if (answer->status != 200) co_return tl::unexpected(refusal(answer->status, document.object()));
  if (parse.error != QJsonParseError::NoError || !document.isObject()) {
    co_return tl::unexpected(network_error(QStringLiteral("the answer is not JSON")));
  }
  co_return Answer{document.object()};
}

QCoro::Task<AuthResult<std::optional<FirebaseUser>>> FirebaseHandler::finish_sign_in(
    AuthResult<Answer> answer) {
  if (!answer) co_return tl::unexpected(answer.error());
  const QJsonObject sign_in = answer->body;
  if (!text_of(sign_in, "localId") || !text_of(sign_in, "refreshToken")) {
    co_return std::optional<FirebaseUser>{};
  }
  QJsonObject record;
  if (auto id_token = text_of(sign_in, "idToken")) {
    const std::weak_ptr<int> life = life_;
    auto looked = co_await call(QStringLiteral("lookup"), lookup_body(*id_token));
    if (life.expired()) co_return std::optional<FirebaseUser>{};
    if (looked) record = looked->body.value(QLatin1String("users")).toArray().at(0).toObject();
  }
  FirebaseUser user = user_of(sign_in, record);
  session_.save(user);
  set_user(user);
  co_return std::optional<FirebaseUser>(user);
}

QCoro::Task<AuthResult<std::optional<FirebaseUser>>> FirebaseHandler::signInWithGoogle(
    std::optional<QString> accessToken, std::optional<QString> idToken) {
  if (auto ok = usable(); !ok) co_return tl::unexpected(ok.error());
  auto answer = co_await call(QStringLiteral("signInWithIdp"), idp_body(accessToken, idToken));
  co_return co_await finish_sign_in(std::move(answer));
}

QCoro::Task<AuthResult<std::optional<FirebaseUser>>> FirebaseHandler::signInWithEmailAndPassword(
    QString email, QString password) {
  if (auto ok = usable(); !ok) co_return tl::unexpected(ok.error());
  auto answer = co_await call(QStringLiteral("signInWithPassword"), password_body(email, password));
  co_return co_await finish_sign_in(std::move(answer));
}

QCoro::Task<AuthResult<std::optional<FirebaseUser>>>
FirebaseHandler::createUserWithEmailAndPassword(QString email, QString password) {
  if (auto ok = usable(); !ok) co_return tl::unexpected(ok.error());
  auto answer = co_await call(QStringLiteral("signUp"), password_body(email, password));
  co_return co_await finish_sign_in(std::move(answer));
}

QCoro::Task<AuthResult<void>> FirebaseHandler::sendPasswordResetEmail(QString email) {
  if (auto ok = usable(); !ok) co_return tl::unexpected(ok.error());
  auto answer = co_await call(QStringLiteral("sendOobCode"), reset_body(email));
  if (answer) co_return AuthResult<void>{};
  const AuthError& error = answer.error();
  if (error.kind == AuthError::Kind::Identity && error.code) {
    co_return tl::unexpected(custom_identity_error(*error.code, error.message));
  }
  co_return tl::unexpected(error);
}

QCoro::Task<void> FirebaseHandler::refresh_remembered() {
  if (!user_ || !user_->refreshToken || !enabled()) co_return;
  const QString uid = user_->uid;
  const std::weak_ptr<int> life = life_;
  auto answer =
      co_await online::send(*network_, token_request(settings_.secureTokenBase, options_.apiKey,
                                                     *user_->refreshToken, settings_.timeout));
  // Without an answer the service said nothing about the session: it stays.
  if (life.expired() || !answer || !user_ || user_->uid != uid) co_return;
  const QJsonObject body = QJsonDocument::fromJson(answer->body).object();
  if (answer->status >= 400 && answer->status < 500) {
    const QString refused =
        body.value(QLatin1String("error")).toObject().value(QLatin1String("message")).toString();
    if (refused.isEmpty()) co_return;
    session_.clear();
    set_user(std::nullopt);
    co_return;
  }
  if (answer->status != 200) co_return;
  const auto token = text_of(body, "refresh_token");
  const auto id_token = text_of(body, "id_token");
  if (!token || !id_token) co_return;
  auto looked = co_await call(QStringLiteral("lookup"), lookup_body(*id_token));
  if (life.expired() || !user_ || user_->uid != uid) co_return;
  const QJsonObject sign_in = renewed_sign_in(uid, *token);
  const QJsonObject record =
      looked ? looked->body.value(QLatin1String("users")).toArray().at(0).toObject()
             : QJsonObject{};
  FirebaseUser renewed = record.isEmpty() ? *user_ : user_of(sign_in, record);
  renewed.refreshToken = token;
  session_.save(renewed);
  if (renewed != *user_) set_user(renewed);
}

QCoro::Task<AuthResult<void>> FirebaseHandler::signOut() {
  session_.clear();
  if (user_) set_user(std::nullopt);
  co_return AuthResult<void>{};
}

AuthResult<ProjectOptions> project_options(const ProjectOptionsMap& map) {
  auto required = [&](const char* key) -> std::optional<QString> {
    const auto it = map.find(QString::fromLatin1(key));
    if (it == map.end()) return std::nullopt;
    return it->second;
  };
  auto optional = [&](const char* key) -> std::optional<QString> { return required(key); };
  ProjectOptions options;
  for (const char* key : {"apiKey", "appId", "messagingSenderId", "projectId"}) {
    if (!required(key)) {
      return tl::unexpected(plain_error(
          AuthError::Kind::NotConfigured,
          QStringLiteral("The project option %1 is missing").arg(QString::fromLatin1(key))));
    }
  }
  options.apiKey = *required("apiKey");
  options.appId = *required("appId");
  options.messagingSenderId = *required("messagingSenderId");
  options.projectId = *required("projectId");
  options.authDomain = optional("authDomain");
  options.databaseURL = optional("databaseURL");
  options.storageBucket = optional("storageBucket");
  options.measurementId = optional("measurementId");
  options.trackingId = optional("trackingId");
  options.deepLinkURLScheme = optional("deepLinkURLScheme");
  options.androidClientId = optional("androidClientId");
  options.iosClientId = optional("iosClientId");
  options.iosBundleId = optional("iosBundleId");
  options.appGroupId = optional("appGroupId");
  return options;
}

}  // namespace app::services::auth
