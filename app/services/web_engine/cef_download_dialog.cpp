#include "app/services/web_engine/cef_download_dialog.h"

#include <QPointer>
#include <QTimer>

#include <cmath>

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>

#include "app/core/dialogs/common_texts.h"
#include "app/services/web_engine/cef_service.h"

namespace app::services::web_engine {
namespace {

// How long "Installation complete!" stays before the dialog closes itself.
constexpr auto kAutoCloseDelay = std::chrono::milliseconds(600);

}  // namespace

CefDownloadDialog::CefDownloadDialog(CefService& service, bool isUpdate, QString localZipPath,
                                     QObject* parent)
    : QObject(parent), service_(service), is_update_(isUpdate) {
  connect(&service_, &CefService::changed, this, &CefDownloadDialog::changed);
  if (!localZipPath.isEmpty()) {
    QTimer::singleShot(0, this, [this, localZipPath] { start(localZipPath); });
  }
}

bool CefDownloadDialog::updateMode() const { return is_update_ || service_.updateAvailable(); }

QString CefDownloadDialog::title() const {
  return updateMode() ? QStringLiteral("Update Orvel Web Engine")
                      : QStringLiteral("Orvel Web Engine");
}

QString CefDownloadDialog::architectureName() const { return service_.architectureName(); }

bool CefDownloadDialog::downloading() const { return service_.isDownloading(); }

bool CefDownloadDialog::showsProgress() const {
  return downloading() || completed_ || !error_.isEmpty();
}

bool CefDownloadDialog::indeterminate() const { return service_.downloadProgress() <= 0.0; }

double CefDownloadDialog::progress() const { return service_.downloadProgress(); }

QString CefDownloadDialog::statusLine() const {
  if (completed_) return QStringLiteral("Installation complete!");
  // The error box below says what went wrong; the status line does not repeat it.
  if (!error_.isEmpty()) return QStringLiteral("Installation failed");
  const QString status = service_.statusMessage();
  return status.isEmpty() ? QStringLiteral("Preparing...") : status;
}

QString CefDownloadDialog::percentText() const {
  const double fraction = service_.downloadProgress();
  if (fraction <= 0.0 || completed_ || !error_.isEmpty()) return {};
  return QString::number(std::lround(fraction * 100.0)) + QLatin1Char('%');
}

QString CefDownloadDialog::mainLabel() const {
  if (!error_.isEmpty()) return QStringLiteral("Retry");
  if (updateMode()) return QStringLiteral("Update");
  return core::dialogs::common_text("actionDownload");
}

bool CefDownloadDialog::canDownload() const { return service_.downloadUrl().has_value(); }

void CefDownloadDialog::installLocalZip(const QString& path) {
  if (path.isEmpty()) return;
  start(path);
}

void CefDownloadDialog::pickerFailed(const QString& error) {
  error_ = error;
  Q_EMIT changed();
}

void CefDownloadDialog::start(QString localZip) {
  error_.clear();
  completed_ = false;
  Q_EMIT changed();
  QPointer<CefDownloadDialog> self(this);
  auto run = [](QPointer<CefDownloadDialog> self, CefService& service,
                QString localZip) -> QCoro::Task<void> {
    // Named arguments: GCC 12 destroys temporaries of an awaited call twice.
    CefResult result;
    if (localZip.isEmpty()) {
      std::optional<QString> url, version;
      result = co_await service.downloadAndInstall(url, version);
    } else {
      result = co_await service.installFromLocalFile(localZip);
    }
    if (!self || !self->open_) co_return;
    if (!result) {
      self->error_ = result.error().text;
      Q_EMIT self->changed();
      co_return;
    }
    self->completed_ = true;
    Q_EMIT self->changed();
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(kAutoCloseDelay);
    co_await timer;
    if (self) self->close(true);
  };
  run(self, service_, std::move(localZip));
}

void CefDownloadDialog::close(bool result) {
  if (!open_) return;
  open_ = false;
  Q_EMIT closed(result);
}

}  // namespace app::services::web_engine
