#include "app/services/auth/firebase_user.h"

#include <QStringList>

namespace app::services::auth {
namespace {

QString value(const std::optional<QString>& text) { return text.value_or(QStringLiteral("null")); }
QString value(bool flag) { return flag ? QStringLiteral("true") : QStringLiteral("false"); }

QVariant variant(const std::optional<QString>& text) { return text ? QVariant(*text) : QVariant(); }

}  // namespace

QString FirebaseUserInfo::text() const {
  return QStringLiteral(
             "FirebaseUserInfo(providerId: %1, uid: %2, displayName: %3, photoURL: %4, email: %5, "
             "phoneNumber: %6)")
      .arg(providerId, value(uid), value(displayName), value(photoURL), value(email),
           value(phoneNumber));
}

QString FirebaseUser::text() const {
  QStringList providers;
  for (const auto& info : providerData) providers.push_back(info.text());
  return QStringLiteral(
             "FirebaseUser(uid: %1, displayName: %2, photoURL: %3, email: %4, phoneNumber: %5, "
             "isAnonymous: %6, emailVerified: %7, providerData: [%8], tenantId: %9)")
      .arg(uid, value(displayName), value(photoURL), value(email), value(phoneNumber),
           value(isAnonymous), value(emailVerified), providers.join(QStringLiteral(", ")),
           value(tenantId));
}

QVariantMap FirebaseUser::toMap() const {
  return {{QStringLiteral("uid"), uid},
          {QStringLiteral("displayName"), variant(displayName)},
          {QStringLiteral("email"), variant(email)},
          {QStringLiteral("photoURL"), variant(photoURL)},
          {QStringLiteral("emailVerified"), emailVerified}};
}

AuthError identity_error(const QString& code, const QString& message) {
  return {AuthError::Kind::Identity,
          QStringLiteral("[firebase_auth/%1] %2").arg(code, message).trimmed(), code, message};
}

AuthError custom_identity_error(const QString& code, const std::optional<QString>& message) {
  return {AuthError::Kind::CustomIdentity,
          QStringLiteral("FirebaseCustomAuthException: %1: %2").arg(code, value(message)), code,
          message};
}

AuthError plain_error(AuthError::Kind kind, const QString& text) { return {kind, text, {}, {}}; }

}  // namespace app::services::auth
