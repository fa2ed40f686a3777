#pragma once
// The download dialog's state: the install it runs through the service, its error and its
// completion, and the texts its view shows. It closes once, with true after a successful
// install, and cannot be dismissed by a click outside.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

namespace app::services::web_engine {

class CefService;

class CefDownloadDialog : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Opened by the web-engine service")
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString architectureName READ architectureName CONSTANT)
  Q_PROPERTY(bool showsProgress READ showsProgress NOTIFY changed)
  Q_PROPERTY(bool indeterminate READ indeterminate NOTIFY changed)
  Q_PROPERTY(double progress READ progress NOTIFY changed)
  Q_PROPERTY(QString statusLine READ statusLine NOTIFY changed)
  Q_PROPERTY(QString percentText READ percentText NOTIFY changed)
  Q_PROPERTY(bool completed READ completed NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY changed)
  Q_PROPERTY(bool downloading READ downloading NOTIFY changed)
  Q_PROPERTY(QString mainLabel READ mainLabel NOTIFY changed)
  Q_PROPERTY(bool canDownload READ canDownload CONSTANT)

 public:
  /// A non-empty `localZipPath` is installed right after the dialog is shown.
  CefDownloadDialog(CefService& service, bool isUpdate, QString localZipPath,
                    QObject* parent = nullptr);

  QString title() const;
  QString architectureName() const;
  bool showsProgress() const;
  bool indeterminate() const;
  double progress() const;
  QString statusLine() const;
  /// "37%" while a fraction is known and the install has not completed; else empty.
  QString percentText() const;
  bool completed() const { return completed_; }
  QString error() const { return error_; }
  bool downloading() const;
  /// "Retry" after an error, "Update" in update mode, else "Download".
  QString mainLabel() const;
  /// Whether this build can download the runtime; without, the dialog installs local ZIPs only.
  bool canDownload() const;
  bool isOpen() const { return open_; }

  /// The main button: an install from the target's address.
  Q_INVOKABLE void startInstall() { start({}); }
  /// A ZIP the user picked.
  Q_INVOKABLE void installLocalZip(const QString& path);
  /// The file picker failed.
  Q_INVOKABLE void pickerFailed(const QString& error);
  Q_INVOKABLE void cancel() { close(false); }
  Q_INVOKABLE void done() { close(true); }

 Q_SIGNALS:
  void changed();
  /// Once, however the dialog closed.
  void closed(bool installed);

 private:
  void start(QString localZip);
  void close(bool result);
  bool updateMode() const;

  CefService& service_;
  bool is_update_;
  QString error_;
  bool completed_ = false;
  bool open_ = true;
};

}  // namespace app::services::web_engine
