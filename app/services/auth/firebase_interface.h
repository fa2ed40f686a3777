#pragma once
// The identity client as the app uses it, and the desktop Google sign-in client: the only code
// that talks to the identity service implements these.

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>

#include <QCoro/QCoroTask>

#include "app/services/auth/firebase_user.h"

namespace app::services::auth {

/// The project's options by name ("apiKey", "appId", "messagingSenderId", "projectId", …).
using ProjectOptionsMap = std::map<QString, QString>;

/// The project options as the identity client takes them.
struct ProjectOptions {
  QString apiKey;
  QString appId;
  QString messagingSenderId;
  QString projectId;
  std::optional<QString> authDomain;
  std::optional<QString> databaseURL;
  std::optional<QString> storageBucket;
  std::optional<QString> measurementId;
  std::optional<QString> trackingId;
  std::optional<QString> deepLinkURLScheme;
  std::optional<QString> androidClientId;
  std::optional<QString> iosClientId;
  std::optional<QString> iosBundleId;
  std::optional<QString> appGroupId;
};

/// The four required options must be present; the others may be missing.
AuthResult<ProjectOptions> project_options(const ProjectOptionsMap& map);

using UserChanged = std::function<void(const std::optional<FirebaseUser>&)>;

class FirebaseInterface {
 public:
  virtual ~FirebaseInterface() = default;
  virtual AuthResult<void> initialize(const ProjectOptionsMap& options) = 0;
  /// The client's current user, remembered from an earlier run or signed in since.
  virtual std::optional<FirebaseUser> currentUser() const = 0;
  /// `changed` hears every later change of the current user, for the life of the client.
  virtual void userChanges(UserChanged changed) = 0;
  virtual QCoro::Task<AuthResult<std::optional<FirebaseUser>>> signInWithGoogle(
      std::optional<QString> accessToken, std::optional<QString> idToken) = 0;
  virtual QCoro::Task<AuthResult<std::optional<FirebaseUser>>> signInWithEmailAndPassword(
      QString email, QString password) = 0;
  virtual QCoro::Task<AuthResult<std::optional<FirebaseUser>>> createUserWithEmailAndPassword(
      QString email, QString password) = 0;
  virtual QCoro::Task<AuthResult<void>> sendPasswordResetEmail(QString email) = 0;
  virtual QCoro::Task<AuthResult<void>> signOut() = 0;
};

/// An account chosen in the Google consent page.
struct GoogleAccount {
  std::optional<QString> idToken;
  std::optional<QString> accessToken;
};

/// The desktop Google sign-in client.
class GoogleSignIn {
 public:
  virtual ~GoogleSignIn() = default;
  /// Uses the desktop implementation with the build's OAuth client.
  virtual QCoro::Task<AuthResult<void>> registerDesktop(QString clientId) = 0;
  virtual QCoro::Task<void> initialize() = 0;
  /// Opens the consent page in the system browser and waits for the chosen account.
  virtual QCoro::Task<AuthResult<GoogleAccount>> authenticate() = 0;
  /// The access token granted for `scopes`, or none.
  virtual QCoro::Task<std::optional<QString>> authorizeScopes(GoogleAccount account,
                                                              QStringList scopes) = 0;
  virtual QCoro::Task<AuthResult<void>> signOut() = 0;
};

}  // namespace app::services::auth
