#include "app/services/auth/auth_service.h"

#include <QJSEngine>
#include <QPointer>
#include <QRegularExpression>

#include <array>
#include <utility>

#include "app/core/dialogs/presenters.h"
#include "app/core/locator.h"
#include "app/services/auth/auth_settings.h"
#include "app/services/auth/common_firebase_service.h"
#include "app/services/auth/google_loopback_sign_in.h"
#include "app/services/tray_service.h"
#include "shared/common_kox/console.h"

namespace app::services::auth {
namespace {

void print(const QString& line) { common_kox::print_line(line.toStdString()); }

AuthServiceLinks with_defaults(AuthServiceLinks links) {
  if (!links.bring_app_to_foreground) {
    links.bring_app_to_foreground = [] {
      if (auto* tray = core::Locator::instance().find<TrayService>()) {
        (void)tray->bringAppToForeground();
      }
    };
  }
  if (!links.show_progress) {
    links.show_progress = []() -> std::function<void()> {
      auto progress = core::dialogs::UI::showProgressIndicator();
      if (!progress) return [] {};
      return [controller = *progress]() mutable { controller.close(); };
    };
  }
  if (!links.present_error_dialog) {
    links.present_error_dialog = [](const AuthError& error) {
      core::dialogs::UI::presentErrorDialog(error);
    };
  }
  return links;
}

struct FriendlyRow {
  const char* code;
  const char* message;
};

constexpr auto kWrongCredentials = "Incorrect email or password. Please verify your credentials.";
constexpr auto kCancelled = "Sign in was cancelled.";
constexpr std::array<FriendlyRow, 12> kFriendly{{
    {"user-not-found",
     "No user found with this email. Please check the address or create an account."},
    {"wrong-password", kWrongCredentials},
    {"invalid-credential", kWrongCredentials},
    {"invalid-login-credentials", kWrongCredentials},
    {"email-already-in-use", "An account already exists with this email. Try signing in."},
    {"invalid-email", "Please enter a valid email address."},
    {"weak-password", "Password must be at least 6 characters."},
    {"user-disabled", "This user account has been disabled."},
    {"operation-not-allowed", "This sign-in method is currently disabled."},
    {"too-many-requests", "Too many attempts. Please try again later."},
    {"canceled", kCancelled},
    {"popup-closed-by-user", kCancelled},
}};

// Kept out of the coroutines: GCC 12 cannot build a braced list of literals inside one.
QStringList email_scope() { return {QStringLiteral("email")}; }

AuthError not_set_up() {
  return plain_error(AuthError::Kind::NotConfigured,
                     QStringLiteral("Sign-in is not available in this build"));
}

}  // namespace

AuthService::AuthService(std::shared_ptr<GoogleSignIn> google, QString desktop_client_id,
                         AuthServiceLinks links, QObject* parent)
    : QObject(parent),
      google_(std::move(google)),
      desktop_client_id_(std::move(desktop_client_id)),
      links_(with_defaults(std::move(links))) {}

AuthService& AuthService::register_service() {
  const auto settings = built_auth_settings();
  return core::Locator::instance().add(
      std::make_unique<AuthService>(std::make_shared<GoogleLoopbackSignIn>(settings.google),
                                    settings.google.clientId),
      QStringLiteral("AuthService"));
}

AuthService* AuthService::create(QQmlEngine*, QJSEngine*) {
  if (auto* registered = core::Locator::instance().find<AuthService>()) {
    QJSEngine::setObjectOwnership(registered, QJSEngine::CppOwnership);
    return registered;
  }
  // Before start-up (or in a test) screens get a service without an identity client: every
  // operation says that sign-in is not available.
  return new AuthService(std::make_shared<GoogleLoopbackSignIn>(GoogleClientSettings{}), {});
}

QCoro::Task<AuthService*> AuthService::init(CommonFirebaseService& common) {
  co_return co_await init(common.firebaseInterface());
}

QCoro::Task<AuthService*> AuthService::init(FirebaseInterface& firebase) {
  firebase_ = &firebase;
  co_await setupUserListener();
  if (auto registered = co_await google_->registerDesktop(desktop_client_id_); !registered) {
    print(QStringLiteral("Google sign-in is not available: ") + registered.error().text);
  }
  (void)google_->initialize();
  co_return this;
}

QCoro::Task<void> AuthService::setupUserListener() {
  // The identity client knows its remembered session at once, so the first stream item the
  // source waits up to half a second for is the state already read here.
  if (auto user = firebase_->currentUser(); user && !user->isAnonymous) {
    set_current(user);
    onUserUpdate(user);
  }
  QPointer<AuthService> self(this);
  firebase_->userChanges([self](const std::optional<FirebaseUser>& changed) {
    if (!self) return;
    std::optional<FirebaseUser> user = changed;
    if (user && user->isAnonymous) user.reset();
    print(QStringLiteral("FirebaseUser: ") + (user ? user->text() : QStringLiteral("null")));
    self->set_current(user);
    self->onUserUpdate(user);
  });
  co_return;
}

QVariant AuthService::currentUserValue() const {
  return current_ ? QVariant(current_->toMap()) : QVariant();
}

void AuthService::set_current(const std::optional<FirebaseUser>& user) {
  std::optional<FirebaseUser> kept = user;
  if (kept && kept->isAnonymous) kept.reset();
  if (kept == current_) return;
  current_ = std::move(kept);
  Q_EMIT currentUserChanged();
}

void AuthService::onUserUpdate(const std::optional<FirebaseUser>& user) {
  std::optional<QString> uid;
  if (user) uid = user->uid;
  if (uid == last_user_id_) return;
  last_user_id_ = uid;
  // A listener may add another; the copy keeps the walk valid.
  const auto listeners = listeners_;
  for (const auto& listener : listeners) listener(user);
}

void AuthService::addUserUpdateListener(UserUpdateListener listener) {
  listener(current_);
  listeners_.push_back(std::move(listener));
}

AuthResult<std::optional<FirebaseUser>> AuthService::signed_in(
    AuthResult<std::optional<FirebaseUser>> result) {
  if (result && *result) {
    set_current(**result);
    onUserUpdate(**result);
  }
  return result;
}

QCoro::Task<AuthResult<std::optional<FirebaseUser>>> AuthService::signInWithGoogle() {
  if (firebase_ == nullptr) co_return tl::unexpected(not_set_up());
  QPointer<AuthService> self(this);
  print(QStringLiteral("Signing in with Google"));
  auto account = co_await google_->authenticate();
  if (!account) co_return tl::unexpected(account.error());
  const std::optional<QString> id_token = account->idToken;
  const QStringList scopes = email_scope();
  const std::optional<QString> access_token = co_await google_->authorizeScopes(*account, scopes);
  if (!self)
    co_return tl::unexpected(plain_error(AuthError::Kind::Other, QStringLiteral("canceled")));
  links_.bring_app_to_foreground();
  if (!id_token && !access_token) {
    co_return tl::unexpected(
        plain_error(AuthError::Kind::Other, QStringLiteral("No access token or id token")));
  }
  auto result = co_await firebase_->signInWithGoogle(access_token, id_token);
  if (!self) co_return result;
  co_return signed_in(std::move(result));
}

QCoro::Task<AuthResult<std::optional<FirebaseUser>>> AuthService::signInWithEmailAndPassword(
    QString email, QString password) {
  if (firebase_ == nullptr) co_return tl::unexpected(not_set_up());
  QPointer<AuthService> self(this);
  print(QStringLiteral("Signing in with Email & Password"));
  auto result = co_await firebase_->signInWithEmailAndPassword(email, password);
  if (!self) co_return result;
  co_return signed_in(std::move(result));
}

QCoro::Task<AuthResult<std::optional<FirebaseUser>>> AuthService::createUserWithEmailAndPassword(
    QString email, QString password) {
  if (firebase_ == nullptr) co_return tl::unexpected(not_set_up());
  QPointer<AuthService> self(this);
  print(QStringLiteral("Registering with Email & Password"));
  auto result = co_await firebase_->createUserWithEmailAndPassword(email, password);
  if (!self) co_return result;
  co_return signed_in(std::move(result));
}

QCoro::Task<AuthResult<void>> AuthService::sendPasswordResetEmail(QString email) {
  // The address the user typed stays out of every line.
  print(QStringLiteral("Sending password reset email"));
  if (firebase_ == nullptr) co_return tl::unexpected(not_set_up());
  co_return co_await firebase_->sendPasswordResetEmail(email);
}

QCoro::Task<AuthResult<void>> AuthService::signOut() {
  if (firebase_ == nullptr) co_return tl::unexpected(not_set_up());
  if (auto google = co_await google_->signOut(); !google) co_return google;
  co_return co_await firebase_->signOut();
}

QCoro::Task<void> AuthService::signOutWithLoadingIndicator() {
  QPointer<AuthService> self(this);
  auto close = links_.show_progress();
  auto done = co_await signOut();
  if (!done && self) links_.present_error_dialog(done.error());
  close();
}

QString AuthService::getFriendlyAuthErrorMessage(const AuthError& error) {
  const QString lowered = error.text.toLower();
  for (const auto& row : kFriendly) {
    if (lowered.contains(QLatin1String(row.code))) return QString::fromUtf8(row.message);
  }
  if (error.kind == AuthError::Kind::CustomIdentity && error.message) return *error.message;
  static const QRegularExpression prefix(QStringLiteral(R"(^[a-zA-Z0-9_]*Exception:\s*)"));
  QString text = error.text;
  return text.replace(prefix, QString());
}

QCoro::Task<void> AuthService::answer(QCoro::Task<AuthResult<std::optional<FirebaseUser>>> task,
                                      QJSValue done) {
  auto result = co_await std::move(task);
  if (!done.isCallable()) co_return;
  if (result) {
    done.call({QJSValue(true), QJSValue(result->has_value()), QJSValue(QString())});
  } else {
    done.call(
        {QJSValue(false), QJSValue(false), QJSValue(getFriendlyAuthErrorMessage(result.error()))});
  }
}

void AuthService::signInWithEmail(const QString& email, const QString& password,
                                  const QJSValue& done) {
  (void)answer(signInWithEmailAndPassword(email, password), done);
}

void AuthService::createAccount(const QString& email, const QString& password,
                                const QJSValue& done) {
  (void)answer(createUserWithEmailAndPassword(email, password), done);
}

void AuthService::sendPasswordReset(const QString& email, const QJSValue& done) {
  auto run = [](AuthService* self, QString email, QJSValue done) -> QCoro::Task<void> {
    auto result = co_await self->sendPasswordResetEmail(email);
    if (!done.isCallable()) co_return;
    done.call({QJSValue(result.has_value()), QJSValue(false),
               QJSValue(result ? QString() : getFriendlyAuthErrorMessage(result.error()))});
  };
  (void)run(this, email, done);
}

void AuthService::signInWithGoogleAccount(const QJSValue& done) {
  (void)answer(signInWithGoogle(), done);
}

void AuthService::signOutWithIndicator() { (void)signOutWithLoadingIndicator(); }

}  // namespace app::services::auth
