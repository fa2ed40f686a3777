#include "app/features/sign_in/sign_in_form.h"

namespace app::features::sign_in {

QString email_error(const QString& email) {
  const QString text = email.trimmed();
  if (text.isEmpty()) return QStringLiteral("Please enter your email.");
  if (!text.contains(QLatin1Char('@')) || !text.contains(QLatin1Char('.'))) {
    return QStringLiteral("Please enter a valid email address.");
  }
  return {};
}

QString password_error(const QString& password, bool sign_up) {
  // As typed: white space counts.
  if (password.isEmpty()) return QStringLiteral("Please enter your password.");
  if (sign_up && password.size() < 6) {
    return QStringLiteral("Password must be at least 6 characters.");
  }
  return {};
}

QString SignInForm::resetSentMessage(const QString& email) const {
  return QStringLiteral("A password reset link has been sent to %1. Please check your inbox.")
      .arg(email.trimmed());
}

}  // namespace app::features::sign_in
