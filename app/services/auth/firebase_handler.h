#pragma once
// The identity client: the identity service's REST interface (password sign-in, new accounts,
// reset mails, sign-in with a Google credential, account lookup), the remembered session, and
// the change notifications of the current user.

#include <QNetworkAccessManager>
#include <QObject>

#include <memory>
#include <optional>
#include <vector>

#include "app/services/auth/auth_session_file.h"
#include "app/services/auth/auth_settings.h"
#include "app/services/auth/firebase_interface.h"

namespace app::services::auth {

/// The identity service's error word ("EMAIL_NOT_FOUND", "WEAK_PASSWORD : …") as the app's
/// error code ("user-not-found", "weak-password").
QString identity_code(const QString& service_message);

class FirebaseHandler : public FirebaseInterface {
 public:
  explicit FirebaseHandler(IdentitySettings settings);
  ~FirebaseHandler() override;

  /// Reads the options; an empty API key leaves sign-in off for the run. Then restores the
  /// remembered session.
  AuthResult<void> initialize(const ProjectOptionsMap& options) override;
  std::optional<FirebaseUser> currentUser() const override;
  void userChanges(UserChanged changed) override;
  QCoro::Task<AuthResult<std::optional<FirebaseUser>>> signInWithGoogle(
      std::optional<QString> accessToken, std::optional<QString> idToken) override;
  QCoro::Task<AuthResult<std::optional<FirebaseUser>>> signInWithEmailAndPassword(
      QString email, QString password) override;
  QCoro::Task<AuthResult<std::optional<FirebaseUser>>> createUserWithEmailAndPassword(
      QString email, QString password) override;
  QCoro::Task<AuthResult<void>> sendPasswordResetEmail(QString email) override;
  QCoro::Task<AuthResult<void>> signOut() override;

  bool enabled() const { return initialised_ && !options_.apiKey.isEmpty(); }

 private:
  struct Answer;
  QCoro::Task<AuthResult<Answer>> call(QString method, QByteArray body);
  QCoro::Task<AuthResult<std::optional<FirebaseUser>>> finish_sign_in(AuthResult<Answer> answer);
  AuthResult<void> usable() const;
  void set_user(std::optional<FirebaseUser> user);
  /// Renews the remembered session with the token service. A session the service no longer
  /// accepts (expired, revoked, the account disabled or removed) is signed out; without an
  /// answer the session stays as it is.
  QCoro::Task<void> refresh_remembered();

  IdentitySettings settings_;
  AuthSessionFile session_;
  std::unique_ptr<QNetworkAccessManager> network_;
  ProjectOptions options_;
  bool initialised_ = false;
  std::optional<FirebaseUser> user_;
  std::vector<UserChanged> watchers_;
  // Last, so that it goes first: requests that end while the handler goes see it gone.
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace app::services::auth
