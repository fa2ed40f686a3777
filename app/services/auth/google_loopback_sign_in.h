#pragma once
// The desktop Google sign-in: the consent page in the system browser, its answer taken by a
// one-request server on 127.0.0.1 (authorization code with PKCE, `state` checked), then the
// code exchanged for the tokens. A consent that takes longer than the limit counts as cancelled.

#include <QNetworkAccessManager>

#include <memory>

#include "app/services/auth/auth_settings.h"
#include "app/services/auth/firebase_interface.h"

namespace app::services::auth {

/// base64url without padding, as PKCE writes its verifier and challenge.
QString base64url(const QByteArray& bytes);
/// The S256 challenge of a verifier.
QString pkce_challenge(const QString& verifier);

class GoogleLoopbackSignIn : public GoogleSignIn {
 public:
  explicit GoogleLoopbackSignIn(GoogleClientSettings settings);
  ~GoogleLoopbackSignIn() override;

  QCoro::Task<AuthResult<void>> registerDesktop(QString clientId) override;
  QCoro::Task<void> initialize() override;
  QCoro::Task<AuthResult<GoogleAccount>> authenticate() override;
  QCoro::Task<std::optional<QString>> authorizeScopes(GoogleAccount account,
                                                      QStringList scopes) override;
  QCoro::Task<AuthResult<void>> signOut() override;

 private:
  GoogleClientSettings settings_;
  std::unique_ptr<QNetworkAccessManager> network_;
};

}  // namespace app::services::auth
