// Sign-in against an identity service and a Google token endpoint on 127.0.0.1.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <sys/stat.h>

#include <memory>

#include "app/services/auth/auth_service.h"
#include "app/services/auth/auth_session_file.h"
#include "app/services/auth/firebase_handler.h"
#include "app/services/auth/google_loopback_sign_in.h"
#include "app/services/tests/local_http_server.h"
#include "app/services/tests/service_test_support.h"
#include "shared/test_support/temp_folder.h"

namespace app::services::auth {
namespace {

using namespace std::chrono_literals;
using testing::events_until;
using testing::HttpExchange;
using testing::HttpReply;
using testing::LocalHttpServer;

QByteArray json(const QJsonObject& object) { return QJsonDocument(object).toJson(); }

QByteArray refusal(const char* message) {
  return json({{"error", QJsonObject{{"code", 400}, {"message", message}}}});
}

// The identity service: one account "ada@example.com" / "secret1".
HttpReply identity(const HttpExchange& request) {
  const auto body = QJsonDocument::fromJson(request.body).object();
  const QByteArray method = request.target.mid(request.target.indexOf(':') + 1).split('?')[0];
  if (!request.target.contains("key=test-api-key")) return {400, refusal("API_KEY_INVALID")};
  if (method == "signInWithPassword") {
    if (body["email"].toString() != "ada@example.com") return {400, refusal("EMAIL_NOT_FOUND")};
    if (body["password"].toString() != "secret1") return {400, refusal("INVALID_PASSWORD")};
    return {200, json({{"localId", "uid-ada"},
                       {"email", "ada@example.com"},
                       {"idToken", "id-1"},
                       {"refreshToken", "refresh-ada"}})};
  }
  if (method == "signUp") {
    if (body["email"].toString() == "ada@example.com") return {400, refusal("EMAIL_EXISTS")};
    return {400, refusal("WEAK_PASSWORD : Password should be at least 6 characters")};
  }
  if (method == "sendOobCode") {
    if (body["requestType"].toString() != "PASSWORD_RESET") return {400, refusal("INVALID")};
    return body["email"].toString() == "ada@example.com"
               ? HttpReply{200, json({{"email", "ada@example.com"}})}
               : HttpReply{400, refusal("EMAIL_NOT_FOUND")};
  }
  if (method == "lookup") {
    return {200, json({{"users", QJsonArray{QJsonObject{
                                     {"localId", "uid-ada"},
                                     {"email", "ada@example.com"},
                                     {"emailVerified", true},
                                     {"displayName", "Ada"},
                                     {"providerUserInfo",
                                      QJsonArray{QJsonObject{{"providerId", "password"},
                                                             {"email", "ada@example.com"}}}}}}}})};
  }
  if (method == "signInWithIdp") {
    const QUrlQuery post(body["postBody"].toString());
    if (post.queryItemValue("id_token") != "google-id")
      return {400, refusal("INVALID_IDP_RESPONSE")};
    return {200, json({{"localId", "uid-g"},
                       {"email", "g@example.com"},
                       {"idToken", "id-g"},
                       {"refreshToken", "refresh-g"}})};
  }
  if (request.target.startsWith("/v1/token")) {
    const QUrlQuery form(QString::fromUtf8(request.body));
    const QString token = form.queryItemValue("refresh_token");
    if (token == "refresh-ada") {
      return {200, json({{"id_token", "id-2"}, {"refresh_token", "refresh-ada-2"}})};
    }
    if (token == "refresh-busy") return {503, "{}"};
    return {400, refusal("TOKEN_EXPIRED")};
  }
  return {404, "{}"};
}

class AuthTest : public ::testing::Test {
 protected:
  AuthTest() : server(identity) {}

  IdentitySettings settings() const {
    IdentitySettings s;
    s.identityBase = server.url("/v1/");
    s.secureTokenBase = server.url("/v1/");
    s.sessionFile = temp / "orvel_xr" / "auth_session.json";
    s.timeout = 2s;
    return s;
  }
  ProjectOptionsMap options(const QString& key = "test-api-key") const {
    return {{"apiKey", key}, {"appId", "app"}, {"messagingSenderId", "1"}, {"projectId", "p"}};
  }

  test_support::TempFolder temp;
  LocalHttpServer server;
};

TEST_F(AuthTest, a_password_sign_in_is_remembered_in_a_private_session_file) {
  FirebaseHandler handler(settings());
  ASSERT_TRUE(handler.initialize(options()));
  auto user = QCoro::waitFor(handler.signInWithEmailAndPassword("ada@example.com", "secret1"));
  ASSERT_TRUE(user && *user) << (user ? "" : user.error().text.toStdString());
  EXPECT_EQ((*user)->uid, "uid-ada");
  EXPECT_EQ((*user)->displayName, "Ada");
  EXPECT_TRUE((*user)->emailVerified);
  ASSERT_EQ((*user)->providerData.size(), 1u);
  EXPECT_FALSE((*user)->text().contains("refresh-ada"));

  const auto file = temp / "orvel_xr" / "auth_session.json";
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_NE(temp.read("orvel_xr/auth_session.json").find("refresh-ada"), std::string::npos);
  // The typed address and the token reach no log line.
  EXPECT_EQ(testing::log_mentions("refresh-ada"), 0);
  EXPECT_EQ(testing::log_mentions("test-api-key"), 0);

  // The next run starts signed in at once; the session is renewed behind it.
  FirebaseHandler next(settings());
  ASSERT_TRUE(next.initialize(options()));
  ASSERT_TRUE(next.currentUser());
  EXPECT_EQ(next.currentUser()->email, "ada@example.com");
  ASSERT_TRUE(events_until([&] {
    return temp.read("orvel_xr/auth_session.json").find("refresh-ada-2") != std::string::npos;
  }));
  EXPECT_EQ(next.currentUser()->refreshToken, "refresh-ada-2");

  QCoro::waitFor(next.signOut());
  EXPECT_FALSE(next.currentUser());
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(AuthTest, a_remembered_session_the_service_refuses_is_signed_out_and_one_unanswered_stays) {
  struct Case {
    const char* token;
    bool stays;
  };
  for (const auto& c : {Case{"refresh-revoked", false}, Case{"refresh-busy", true}}) {
    FirebaseUser remembered{.uid = "uid-ada", .email = QStringLiteral("ada@example.com")};
    remembered.refreshToken = QString::fromLatin1(c.token);
    AuthSessionFile(settings().sessionFile).save(remembered);
    const auto asked = server.requests().size();
    FirebaseHandler handler(settings());
    int changes = 0;
    handler.userChanges([&](const std::optional<FirebaseUser>&) { ++changes; });
    ASSERT_TRUE(handler.initialize(options()));
    ASSERT_TRUE(handler.currentUser()) << c.token;
    ASSERT_TRUE(events_until([&] { return server.requests().size() > asked; }));
    if (c.stays) {
      events_until([] { return false; }, 200ms);
      EXPECT_TRUE(handler.currentUser()) << c.token;
      EXPECT_EQ(changes, 0);
    } else {
      ASSERT_TRUE(events_until([&] { return !handler.currentUser(); })) << c.token;
      EXPECT_EQ(changes, 1);
      EXPECT_FALSE(std::filesystem::exists(settings().sessionFile));
    }
  }
}

TEST_F(AuthTest, a_handler_that_goes_while_its_session_is_renewed_leaves_nothing_running) {
  LocalHttpServer silent([](const HttpExchange&) { return HttpReply{200, {}, "", true}; });
  auto s = settings();
  s.secureTokenBase = silent.url("/v1/");
  FirebaseUser remembered{.uid = "uid-ada"};
  remembered.refreshToken = QStringLiteral("refresh-ada");
  AuthSessionFile(s.sessionFile).save(remembered);
  {
    FirebaseHandler handler(s);
    ASSERT_TRUE(handler.initialize(options()));
    ASSERT_TRUE(events_until([&] { return !silent.requests().empty(); }));
  }
  // The unanswered renewal ended with its handler; the event loop runs on without it.
  events_until([] { return false; }, 100ms);
  EXPECT_TRUE(std::filesystem::exists(s.sessionFile));
}

TEST_F(AuthTest, the_services_refusals_become_the_friendly_messages) {
  FirebaseHandler handler(settings());
  ASSERT_TRUE(handler.initialize(options()));
  struct Case {
    std::function<AuthResult<std::optional<FirebaseUser>>()> call;
    const char* code;
    const char* friendly;
  };
  const Case cases[] = {
      {[&] { return QCoro::waitFor(handler.signInWithEmailAndPassword("bob@example.com", "x")); },
       "user-not-found",
       "No user found with this email. Please check the address or create an account."},
      {[&] { return QCoro::waitFor(handler.signInWithEmailAndPassword("ada@example.com", "x")); },
       "wrong-password", "Incorrect email or password. Please verify your credentials."},
      {[&] {
         return QCoro::waitFor(handler.createUserWithEmailAndPassword("ada@example.com", "x"));
       },
       "email-already-in-use", "An account already exists with this email. Try signing in."},
      {[&] {
         return QCoro::waitFor(handler.createUserWithEmailAndPassword("new@example.com", "x"));
       },
       "weak-password", "Password must be at least 6 characters."},
  };
  for (const auto& c : cases) {
    auto result = c.call();
    ASSERT_FALSE(result) << c.code;
    EXPECT_EQ(result.error().code, c.code);
    EXPECT_EQ(AuthService::getFriendlyAuthErrorMessage(result.error()), c.friendly) << c.code;
  }
  auto reset = QCoro::waitFor(handler.sendPasswordResetEmail("bob@example.com"));
  ASSERT_FALSE(reset);
  EXPECT_EQ(reset.error().kind, AuthError::Kind::CustomIdentity);
  EXPECT_TRUE(reset.error().text.startsWith("FirebaseCustomAuthException: user-not-found: "));
  EXPECT_TRUE(QCoro::waitFor(handler.sendPasswordResetEmail("ada@example.com")));
}

TEST_F(AuthTest, without_an_api_key_or_an_answer_sign_in_fails_with_a_clear_text) {
  FirebaseHandler off(settings());
  ASSERT_TRUE(off.initialize(options("")));
  auto refused = QCoro::waitFor(off.signInWithEmailAndPassword("ada@example.com", "secret1"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, AuthError::Kind::NotConfigured);
  EXPECT_TRUE(server.requests().empty());
  EXPECT_FALSE(off.initialize({{"apiKey", "k"}}));

  LocalHttpServer silent([](const HttpExchange&) { return HttpReply{200, {}, "", true}; });
  auto s = settings();
  s.identityBase = silent.url("/v1/");
  s.timeout = 300ms;
  FirebaseHandler slow(s);
  ASSERT_TRUE(slow.initialize(options()));
  auto late = QCoro::waitFor(slow.signInWithEmailAndPassword("ada@example.com", "secret1"));
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error().kind, AuthError::Kind::Network);
}

TEST(AuthErrors, the_first_matching_code_in_any_case_gives_the_message) {
  struct Case {
    AuthError error;
    const char* friendly;
  };
  const Case cases[] = {
      {plain_error(AuthError::Kind::Other, "[firebase_auth/INVALID-LOGIN-CREDENTIALS] x"),
       "Incorrect email or password. Please verify your credentials."},
      {plain_error(AuthError::Kind::Other, "invalid-email and canceled"),
       "Please enter a valid email address."},
      {plain_error(AuthError::Kind::Other, "canceled: no answer from the sign-in page"),
       "Sign in was cancelled."},
      {plain_error(AuthError::Kind::Other, "PlatformException: the browser closed"),
       "the browser closed"},
      {plain_error(AuthError::Kind::Other, "No access token or id token"),
       "No access token or id token"},
      {custom_identity_error("quota-exceeded", QStringLiteral("Try tomorrow")), "Try tomorrow"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AuthService::getFriendlyAuthErrorMessage(c.error), c.friendly)
        << c.error.text.toStdString();
  }
}

// ---- the service over a scripted identity client ----

struct ScriptedFirebase : FirebaseInterface {
  std::optional<FirebaseUser> remembered;
  std::vector<UserChanged> watchers;
  std::optional<QString> google_access, google_id;
  AuthResult<void> initialize(const ProjectOptionsMap&) override { return {}; }
  std::optional<FirebaseUser> currentUser() const override { return remembered; }
  void userChanges(UserChanged changed) override { watchers.push_back(std::move(changed)); }
  void change(const std::optional<FirebaseUser>& user) {
    for (auto& w : watchers) w(user);
  }
  QCoro::Task<AuthResult<std::optional<FirebaseUser>>> signInWithGoogle(
      std::optional<QString> access, std::optional<QString> id) override {
    google_access = access;
    google_id = id;
    co_return std::optional<FirebaseUser>(FirebaseUser{.uid = "g"});
  }
  QCoro::Task<AuthResult<std::optional<FirebaseUser>>> signInWithEmailAndPassword(
      QString email, QString) override {
    if (email == "none") co_return std::optional<FirebaseUser>{};
    co_return std::optional<FirebaseUser>(FirebaseUser{.uid = email});
  }
  QCoro::Task<AuthResult<std::optional<FirebaseUser>>> createUserWithEmailAndPassword(
      QString, QString) override {
    co_return tl::unexpected(identity_error("email-already-in-use", "exists"));
  }
  QCoro::Task<AuthResult<void>> sendPasswordResetEmail(QString) override {
    co_return AuthResult<void>{};
  }
  bool sign_out_fails = false;
  QCoro::Task<AuthResult<void>> signOut() override {
    if (sign_out_fails) co_return tl::unexpected(plain_error(AuthError::Kind::Network, "offline"));
    change(std::nullopt);
    co_return AuthResult<void>{};
  }
};

struct ScriptedGoogle : GoogleSignIn {
  GoogleAccount account;
  QCoro::Task<AuthResult<void>> registerDesktop(QString) override { co_return AuthResult<void>{}; }
  QCoro::Task<void> initialize() override { co_return; }
  QCoro::Task<AuthResult<GoogleAccount>> authenticate() override { co_return account; }
  QCoro::Task<std::optional<QString>> authorizeScopes(GoogleAccount a, QStringList) override {
    co_return a.accessToken;
  }
  QCoro::Task<AuthResult<void>> signOut() override { co_return AuthResult<void>{}; }
};

struct ServiceFixture {
  ScriptedFirebase firebase;
  std::shared_ptr<ScriptedGoogle> google = std::make_shared<ScriptedGoogle>();
  int foreground = 0;
  int progress_open = 0;
  std::vector<QString> error_dialogs;
  AuthService service{google,
                      "client",
                      {[this] { ++foreground; },
                       [this]() -> std::function<void()> {
                         ++progress_open;
                         return [this] { --progress_open; };
                       },
                       [this](const AuthError& e) { error_dialogs.push_back(e.text); }}};
  std::vector<QString> heard;  // uids, "-" for none
  void listen() {
    service.addUserUpdateListener([this](const std::optional<FirebaseUser>& user) {
      heard.push_back(user ? user->uid : QStringLiteral("-"));
    });
  }
};

TEST(AuthServiceTest, listeners_hear_of_sign_in_sign_out_and_a_switch_but_not_of_the_same_account) {
  ServiceFixture f;
  QCoro::waitFor(f.service.init(f.firebase));
  f.listen();
  EXPECT_EQ(f.heard, std::vector<QString>({"-"})) << "called at once with the current value";
  ASSERT_TRUE(QCoro::waitFor(f.service.signInWithEmailAndPassword("ada", "pw")));
  f.firebase.change(FirebaseUser{.uid = "ada", .email = QStringLiteral("new@x")});
  EXPECT_EQ(f.service.currentUser()->email, "new@x") << "a new record of the same account";
  ASSERT_TRUE(QCoro::waitFor(f.service.signInWithEmailAndPassword("ada", "pw")));
  ASSERT_TRUE(QCoro::waitFor(f.service.signInWithEmailAndPassword("bob", "pw")));
  ASSERT_TRUE(QCoro::waitFor(f.service.signInWithEmailAndPassword("none", "pw")));
  ASSERT_TRUE(QCoro::waitFor(f.service.signOut()));
  EXPECT_EQ(f.heard, std::vector<QString>({"-", "ada", "bob", "-"}));
  EXPECT_FALSE(f.service.signedIn());

  // An anonymous account counts as signed out.
  f.firebase.change(FirebaseUser{.uid = "anon", .isAnonymous = true});
  EXPECT_FALSE(f.service.signedIn());
  EXPECT_EQ(f.heard.back(), "-");
}

TEST(AuthServiceTest, a_remembered_account_is_signed_in_at_start_and_an_anonymous_one_is_not) {
  ServiceFixture remembered;
  remembered.firebase.remembered = FirebaseUser{.uid = "ada"};
  QCoro::waitFor(remembered.service.init(remembered.firebase));
  EXPECT_TRUE(remembered.service.signedIn());

  ServiceFixture anonymous;
  anonymous.firebase.remembered = FirebaseUser{.uid = "anon", .isAnonymous = true};
  QCoro::waitFor(anonymous.service.init(anonymous.firebase));
  EXPECT_FALSE(anonymous.service.signedIn());
}

TEST(AuthServiceTest, google_sign_in_needs_a_token_and_brings_the_window_back_either_way) {
  ServiceFixture f;
  QCoro::waitFor(f.service.init(f.firebase));
  auto none = QCoro::waitFor(f.service.signInWithGoogle());
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().text, "No access token or id token");
  EXPECT_EQ(f.foreground, 1);

  f.google->account = {QStringLiteral("google-id"), QStringLiteral("google-access")};
  auto user = QCoro::waitFor(f.service.signInWithGoogle());
  ASSERT_TRUE(user && *user);
  EXPECT_EQ(f.firebase.google_id, "google-id");
  EXPECT_EQ(f.firebase.google_access, "google-access");
  EXPECT_EQ(f.foreground, 2);
  EXPECT_TRUE(f.service.signedIn());
}

TEST(AuthServiceTest, signing_out_behind_the_progress_dialog_shows_a_failure_and_always_closes_it) {
  ServiceFixture f;
  QCoro::waitFor(f.service.init(f.firebase));
  ASSERT_TRUE(QCoro::waitFor(f.service.signInWithEmailAndPassword("ada", "pw")));
  f.firebase.sign_out_fails = true;
  QCoro::waitFor(f.service.signOutWithLoadingIndicator());
  EXPECT_EQ(f.progress_open, 0);
  EXPECT_EQ(f.error_dialogs, std::vector<QString>({"offline"}));
  EXPECT_TRUE(f.service.signedIn());

  f.firebase.sign_out_fails = false;
  QCoro::waitFor(f.service.signOutWithLoadingIndicator());
  EXPECT_EQ(f.progress_open, 0);
  EXPECT_EQ(f.error_dialogs.size(), 1u);
  EXPECT_FALSE(f.service.signedIn());
}

// ---- the Google loopback flow ----

// Plays the browser: follows the consent address to the loopback answer with `answer_query`.
struct Browser {
  std::function<QString(const QUrlQuery&)> answer_query;
  QUrl opened;
  // The browser's connections end with it, answered or not.
  std::unique_ptr<QObject> connections = std::make_unique<QObject>();
  bool open(const QUrl& url) {
    opened = url;
    const QUrlQuery query(url);
    const QUrl redirect(query.queryItemValue("redirect_uri", QUrl::FullyDecoded));
    const QString target = answer_query(query);
    QTimer::singleShot(0, connections.get(), [this, redirect, target] {
      auto* socket = new QTcpSocket(connections.get());
      socket->connectToHost(QHostAddress::LocalHost, static_cast<quint16>(redirect.port()));
      QObject::connect(socket, &QTcpSocket::connected, socket, [socket, target] {
        socket->write("GET /?" + target.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
      });
      QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    });
    return true;
  }
};

TEST(GoogleLoopback, the_code_is_exchanged_with_its_verifier_only_when_the_state_matches) {
  QString verifier_sent;
  LocalHttpServer tokens([&](const HttpExchange& request) -> HttpReply {
    const QUrlQuery form(QString::fromUtf8(request.body));
    verifier_sent = form.queryItemValue("code_verifier");
    if (form.queryItemValue("code") != "the-code") return {400, R"({"error":"invalid_grant"})"};
    return {200, R"({"id_token":"google-id","access_token":"google-access"})"};
  });
  struct Case {
    const char* name;
    std::function<QString(const QUrlQuery&)> answer;
    bool ok;
    const char* error;
  };
  const Case cases[] = {
      {"matching state",
       [](const QUrlQuery& q) { return "code=the-code&state=" + q.queryItemValue("state"); }, true,
       ""},
      {"another state",
       [](const QUrlQuery&) { return QStringLiteral("code=the-code&state=forged"); }, false,
       "does not match"},
      {"user refused",
       [](const QUrlQuery& q) { return "error=access_denied&state=" + q.queryItemValue("state"); },
       false, "canceled"},
  };
  for (const auto& c : cases) {
    Browser browser{c.answer};
    GoogleClientSettings settings;
    settings.clientId = "desktop-client";
    settings.authorizationEndpoint = "http://127.0.0.1/consent";
    settings.tokenEndpoint = tokens.url("/token");
    settings.consentTimeout = 5s;
    settings.openBrowser = [&](const QUrl& url) { return browser.open(url); };
    GoogleLoopbackSignIn google(settings);
    auto account = QCoro::waitFor(google.authenticate());
    EXPECT_EQ(account.has_value(), c.ok) << c.name;
    if (!account) {
      EXPECT_TRUE(account.error().text.contains(c.error)) << account.error().text.toStdString();
      continue;
    }
    EXPECT_EQ(account->idToken, "google-id");
    const QUrlQuery consent(browser.opened);
    EXPECT_EQ(consent.queryItemValue("code_challenge_method"), "S256");
    EXPECT_EQ(consent.queryItemValue("code_challenge"), pkce_challenge(verifier_sent));
    EXPECT_TRUE(
        consent.queryItemValue("redirect_uri", QUrl::FullyDecoded).startsWith("http://127.0.0.1:"));
  }
}

TEST(GoogleLoopback, a_consent_that_never_comes_back_counts_as_cancelled) {
  GoogleClientSettings settings;
  settings.clientId = "desktop-client";
  settings.authorizationEndpoint = "http://127.0.0.1/consent";
  settings.consentTimeout = 200ms;
  settings.openBrowser = [](const QUrl&) { return true; };
  GoogleLoopbackSignIn google(settings);
  auto account = QCoro::waitFor(google.authenticate());
  ASSERT_FALSE(account);
  EXPECT_EQ(AuthService::getFriendlyAuthErrorMessage(account.error()), "Sign in was cancelled.");

  GoogleLoopbackSignIn off(GoogleClientSettings{});
  auto refused = QCoro::waitFor(off.authenticate());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, AuthError::Kind::NotConfigured);
}

}  // namespace
}  // namespace app::services::auth
