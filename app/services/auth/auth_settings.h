#pragma once
// Where sign-in talks to and with which keys: the build's settings, and the addresses tests
// point at a server of their own.

#include <QString>
#include <QUrl>

#include <chrono>
#include <filesystem>
#include <functional>

#include "app/services/auth/firebase_interface.h"

namespace app::services::auth {

struct IdentitySettings {
  /// The identity REST service ("…/v1/"), then "accounts:signInWithPassword" and the others.
  QString identityBase = QStringLiteral("https://identitytoolkit.googleapis.com/v1/");
  /// The token service ("…/v1/"), then "token".
  QString secureTokenBase = QStringLiteral("https://securetoken.googleapis.com/v1/");
  /// The remembered session: "$XDG_CONFIG_HOME/orvel_xr/auth_session.json".
  std::filesystem::path sessionFile;
  std::chrono::milliseconds timeout = std::chrono::seconds(30);
};

struct GoogleClientSettings {
  QString clientId;
  QString clientSecret;
  QString authorizationEndpoint = QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth");
  QString tokenEndpoint = QStringLiteral("https://oauth2.googleapis.com/token");
  /// How long the consent page may take before the sign-in counts as cancelled.
  std::chrono::milliseconds consentTimeout = std::chrono::minutes(5);
  std::chrono::milliseconds requestTimeout = std::chrono::seconds(30);
  /// Opens the consent page in the system browser; false when it could not.
  std::function<bool(const QUrl&)> openBrowser;
};

struct AuthSettings {
  ProjectOptionsMap options;
  IdentitySettings identity;
  GoogleClientSettings google;
};

/// "$XDG_CONFIG_HOME/orvel_xr/auth_session.json" ($XDG_CONFIG_HOME defaults to ~/.config).
std::filesystem::path default_session_file();

/// The settings this build was made with; an empty API key or client id switches that part off.
AuthSettings built_auth_settings();

/// Whether sign-in is part of this build at all (it has the project's API key).
bool sign_in_available(const AuthSettings& settings);

}  // namespace app::services::auth
