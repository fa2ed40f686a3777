#pragma once
// The rules of the sign-in sheet's two fields, run when a submit asks for them.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

namespace app::features::sign_in {

/// The e-mail field's message, or "" when the address passes.
QString email_error(const QString& email);
/// The password field's message, or "" when it passes; only a new account needs six characters.
QString password_error(const QString& password, bool sign_up);

class SignInForm : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;
  Q_INVOKABLE QString emailError(const QString& email) const { return email_error(email); }
  Q_INVOKABLE QString passwordError(const QString& password, bool signUp) const {
    return password_error(password, signUp);
  }
  /// The address as it is sent: without surrounding white space.
  Q_INVOKABLE QString cleanEmail(const QString& email) const { return email.trimmed(); }
  Q_INVOKABLE QString resetSentMessage(const QString& email) const;
};

}  // namespace app::features::sign_in
