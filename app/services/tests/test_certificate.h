#pragma once
// A certificate for 127.0.0.1 made for one test with the openssl command: the configuration a
// LocalHttpServer speaks HTTPS with, and, while `trust` holds, the app's connections accepting
// it. The connections' default configuration is put back when it goes.

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QString>

#include <string>

#include "shared/test_support/temp_folder.h"

namespace app::services::testing {

class TestCertificate {
 public:
  TestCertificate() {
    const QString key_path = QString::fromStdString((folder_ / "key.pem").string());
    const QString cert_path = QString::fromStdString((folder_ / "cert.pem").string());
    QProcess openssl;
    openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                              "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                              "-keyout", key_path, "-out", cert_path});
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) {
      error_ = openssl.readAllStandardError().toStdString();
      return;
    }
    QFile cert(cert_path);
    QFile key(key_path);
    if (!cert.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly)) {
      error_ = "the certificate files cannot be read";
      return;
    }
    certificate_ = QSslCertificate(&cert, QSsl::Pem);
    server_ = QSslConfiguration::defaultConfiguration();
    server_.setLocalCertificate(certificate_);
    server_.setPrivateKey(QSslKey(&key, QSsl::Rsa, QSsl::Pem));
  }
  ~TestCertificate() { QSslConfiguration::setDefaultConfiguration(saved_); }
  TestCertificate(const TestCertificate&) = delete;
  TestCertificate& operator=(const TestCertificate&) = delete;

  /// Empty when the certificate was made; else why not.
  const std::string& error() const { return error_; }
  /// What a LocalHttpServer takes to speak HTTPS.
  const QSslConfiguration& server() const { return server_; }
  /// From now on the app's connections accept the certificate.
  void trust() const {
    auto trusted = saved_;
    trusted.addCaCertificate(certificate_);
    QSslConfiguration::setDefaultConfiguration(trusted);
  }

 private:
  test_support::TempFolder folder_;
  QSslCertificate certificate_;
  QSslConfiguration server_;
  const QSslConfiguration saved_ = QSslConfiguration::defaultConfiguration();
  std::string error_;
};

}  // namespace app::services::testing
