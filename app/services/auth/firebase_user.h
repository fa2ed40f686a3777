#pragma once
// The signed-in account as the app keeps it, and the errors of the identity service.

#include <QString>
#include <QVariantMap>

#include <optional>
#include <vector>

#include <tl/expected.hpp>

namespace app::services::auth {

/// One sign-in provider linked to an account.
struct FirebaseUserInfo {
  QString providerId;
  std::optional<QString> uid;
  std::optional<QString> displayName;
  std::optional<QString> photoURL;
  std::optional<QString> email;
  std::optional<QString> phoneNumber;

  QString text() const;
  bool operator==(const FirebaseUserInfo&) const = default;
};

/// One signed-in account.
struct FirebaseUser {
  QString uid;
  std::optional<QString> displayName;
  std::optional<QString> photoURL;
  std::optional<QString> email;
  std::optional<QString> phoneNumber;
  bool isAnonymous = false;
  bool emailVerified = false;
  std::vector<FirebaseUserInfo> providerData;
  std::optional<QString> refreshToken;
  std::optional<QString> tenantId;

  /// The log's form; it never holds the refresh token.
  QString text() const;
  /// What screens read: "uid", "displayName", "email", "photoURL", "emailVerified".
  QVariantMap toMap() const;
  bool operator==(const FirebaseUser&) const = default;
};

/// A failed identity operation. `code` is the identity service's code ("user-not-found") when
/// the service answered with one; `text` is the error's text form, which always holds that code.
struct AuthError {
  enum class Kind {
    Identity,        // the identity service refused, with a code
    CustomIdentity,  // an identity error re-raised by the password reset
    Network,         // no answer, a timeout, or an answer that is not the service's
    NotConfigured,   // this build has no identity project or no Google client
    Other,
  };
  Kind kind = Kind::Other;
  QString text;
  std::optional<QString> code;
  std::optional<QString> message;
};

template <class T>
using AuthResult = tl::expected<T, AuthError>;

/// An identity-service error in the client's form: "[firebase_auth/<code>] <message>".
AuthError identity_error(const QString& code, const QString& message);
/// The password reset's form: "FirebaseCustomAuthException: <code>: <message>".
AuthError custom_identity_error(const QString& code, const std::optional<QString>& message);
AuthError plain_error(AuthError::Kind kind, const QString& text);

}  // namespace app::services::auth
