#pragma once
// The account service that screens use: the signed-in user as a property, the sign-in flows
// (e-mail and password, a new account, a password-reset mail, a Google account), listeners told
// when the signed-in account changes, and short English messages for identity errors.

#include <QtQml/qqmlregistration.h>
#include <QJSValue>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QCoro/QCoroTask>

#include "app/services/auth/firebase_interface.h"

class QQmlEngine;
class QJSEngine;

namespace app::services::auth {

class CommonFirebaseService;

using UserUpdateListener = std::function<void(const std::optional<FirebaseUser>&)>;

/// What the service needs of the rest of the app; every part has a default.
struct AuthServiceLinks {
  /// Brings the window to the front after the browser had the focus.
  std::function<void()> bring_app_to_foreground;
  /// Shows the blocking progress dialog; the returned function closes it.
  std::function<std::function<void()>()> show_progress;
  std::function<void(const AuthError&)> present_error_dialog;
};

class AuthService : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QVariant currentUser READ currentUserValue NOTIFY currentUserChanged)
  Q_PROPERTY(bool signedIn READ signedIn NOTIFY currentUserChanged)

 public:
  explicit AuthService(std::shared_ptr<GoogleSignIn> google, QString desktop_client_id,
                       AuthServiceLinks links = {}, QObject* parent = nullptr);

  /// Constructs the service with the build's Google client and registers it in the locator.
  static AuthService& register_service();
  static AuthService* create(QQmlEngine*, QJSEngine*);

  /// Subscribes to the identity client's user changes; returns the service.
  QCoro::Task<AuthService*> init(CommonFirebaseService& common);
  /// The same against an identity client of the caller's.
  QCoro::Task<AuthService*> init(FirebaseInterface& firebase);

  const std::optional<FirebaseUser>& currentUser() const { return current_; }
  QVariant currentUserValue() const;
  bool signedIn() const { return current_.has_value(); }

  QCoro::Task<AuthResult<std::optional<FirebaseUser>>> signInWithGoogle();
  QCoro::Task<AuthResult<std::optional<FirebaseUser>>> signInWithEmailAndPassword(QString email,
                                                                                  QString password);
  QCoro::Task<AuthResult<std::optional<FirebaseUser>>> createUserWithEmailAndPassword(
      QString email, QString password);
  QCoro::Task<AuthResult<void>> sendPasswordResetEmail(QString email);
  QCoro::Task<AuthResult<void>> signOut();
  QCoro::Task<void> signOutWithLoadingIndicator();

  void addUserUpdateListener(UserUpdateListener listener);
  static QString getFriendlyAuthErrorMessage(const AuthError& error);

  // For QML: each runs the operation and then calls `done(ok, signedIn, message)`, `message`
  // being the friendly error text when `ok` is false.
  Q_INVOKABLE void signInWithEmail(const QString& email, const QString& password,
                                   const QJSValue& done);
  Q_INVOKABLE void createAccount(const QString& email, const QString& password,
                                 const QJSValue& done);
  Q_INVOKABLE void sendPasswordReset(const QString& email, const QJSValue& done);
  Q_INVOKABLE void signInWithGoogleAccount(const QJSValue& done);
  Q_INVOKABLE void signOutWithIndicator();

 Q_SIGNALS:
  void currentUserChanged();

 private:
  QCoro::Task<void> setupUserListener();
  void set_current(const std::optional<FirebaseUser>& user);
  void onUserUpdate(const std::optional<FirebaseUser>& user);
  AuthResult<std::optional<FirebaseUser>> signed_in(AuthResult<std::optional<FirebaseUser>> r);
  QCoro::Task<void> answer(QCoro::Task<AuthResult<std::optional<FirebaseUser>>> task,
                           QJSValue done);

  std::shared_ptr<GoogleSignIn> google_;
  QString desktop_client_id_;
  AuthServiceLinks links_;
  FirebaseInterface* firebase_ = nullptr;
  std::optional<FirebaseUser> current_;
  std::vector<UserUpdateListener> listeners_;
  std::optional<QString> last_user_id_;
};

}  // namespace app::services::auth
