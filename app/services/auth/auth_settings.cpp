#include "app/services/auth/auth_settings.h"

#include <QDesktopServices>

#include <cstdlib>

#ifndef ORVELXR_FIREBASE_API_KEY
#define ORVELXR_FIREBASE_API_KEY ""
#endif
#ifndef ORVELXR_FIREBASE_APP_ID
#define ORVELXR_FIREBASE_APP_ID ""
#endif
#ifndef ORVELXR_FIREBASE_SENDER_ID
#define ORVELXR_FIREBASE_SENDER_ID ""
#endif
#ifndef ORVELXR_FIREBASE_PROJECT_ID
#define ORVELXR_FIREBASE_PROJECT_ID ""
#endif
#ifndef ORVELXR_FIREBASE_STORAGE_BUCKET
#define ORVELXR_FIREBASE_STORAGE_BUCKET ""
#endif
#ifndef ORVELXR_GOOGLE_OAUTH_CLIENT_ID
#define ORVELXR_GOOGLE_OAUTH_CLIENT_ID ""
#endif
#ifndef ORVELXR_GOOGLE_OAUTH_CLIENT_SECRET
#define ORVELXR_GOOGLE_OAUTH_CLIENT_SECRET ""
#endif

namespace app::services::auth {

std::filesystem::path default_session_file() {
  std::filesystem::path config;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/') {
    config = xdg;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    config = std::filesystem::path(home) / ".config";
  } else {
    return {};
  }
  return config / "orvel_xr" / "auth_session.json";
}

bool sign_in_available(const AuthSettings& settings) {
  const auto key = settings.options.find(QStringLiteral("apiKey"));
  return key != settings.options.end() && !key->second.isEmpty();
}

AuthSettings built_auth_settings() {
  AuthSettings settings;
  settings.options = {
      {QStringLiteral("apiKey"), QStringLiteral(ORVELXR_FIREBASE_API_KEY)},
      {QStringLiteral("appId"), QStringLiteral(ORVELXR_FIREBASE_APP_ID)},
      {QStringLiteral("messagingSenderId"), QStringLiteral(ORVELXR_FIREBASE_SENDER_ID)},
      {QStringLiteral("projectId"), QStringLiteral(ORVELXR_FIREBASE_PROJECT_ID)},
      {QStringLiteral("storageBucket"), QStringLiteral(ORVELXR_FIREBASE_STORAGE_BUCKET)},
  };
  settings.identity.sessionFile = default_session_file();
  settings.google.clientId = QStringLiteral(ORVELXR_GOOGLE_OAUTH_CLIENT_ID);
  settings.google.clientSecret = QStringLiteral(ORVELXR_GOOGLE_OAUTH_CLIENT_SECRET);
  settings.google.openBrowser = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  return settings;
}

}  // namespace app::services::auth
