#include "app/features/environments/poly_haven_download_controller.h"

#include <QPointer>

#include <cmath>

#include "app/core/dialogs/presenters.h"
#include "app/core/l10n/s.h"
#include "app/core/locator.h"
#include "app/features/environments/environment_export.h"
#include "app/features/environments/log.h"
#include "app/features/environments/poly_haven_browser_controller.h"
#include "app/features/environments/poly_haven_paths.h"
#include "app/services/file_service.h"

namespace app::features::environments {
namespace {

using core::dialogs::UI;
using core::l10n::S;

}  // namespace

PolyHavenDownloadController::PolyHavenDownloadController(QObject* parent)
    : PolyHavenDownloadController(services::PolyHavenService::to(),
                                  core::Locator::instance().get<services::FileService>(), parent) {}

PolyHavenDownloadController::PolyHavenDownloadController(services::PolyHavenService& service,
                                                         services::FileService& files,
                                                         QObject* parent)
    : QObject(parent), service_(service), files_(files) {}

void PolyHavenDownloadController::setAssetId(const QString& id) {
  if (id == assetId_) return;
  assetId_ = id;
  Q_EMIT changed();
}

QStringList PolyHavenDownloadController::labels() const {
  QStringList out;
  for (const auto& o : options_) out << o.label();
  return out;
}

int PolyHavenDownloadController::selectedIndex() const {
  if (options_.empty()) return -1;
  return selected_ && *selected_ < options_.size() ? int(*selected_) : 0;
}

QString PolyHavenDownloadController::sizeText() const {
  if (!selected_) return {};
  const auto& o = options_[*selected_];
  if (!o.size || *o.size <= 0) return {};
  return S::instance().format(QStringLiteral("polyHavenFileSize"), QStringList{o.formattedSize()});
}

QString PolyHavenDownloadController::percentText() const {
  return QString::number(std::lround(progress_ * 100.0)) + QLatin1Char('%');
}

void PolyHavenDownloadController::loadOptions() { load(); }

QCoro::Task<void> PolyHavenDownloadController::load() {
  QPointer<PolyHavenDownloadController> self(this);
  loading_ = true;
  Q_EMIT changed();
  auto request = service_.getDownloadOptions(assetId_);
  auto options = co_await request;
  if (!self) co_return;  // the dialog was closed meanwhile
  loading_ = false;
  if (options) {
    options_ = std::move(*options);
    findBestOption();
  } else {
    error_ = poly_haven_error_text(options.error());
  }
  Q_EMIT changed();
}

void PolyHavenDownloadController::findBestOption() {
  if (options_.empty()) return;
  selected_ = 0;
  for (std::size_t i = 0; i < options_.size(); ++i) {
    if (options_[i].resolution == QLatin1String("2k") ||
        options_[i].resolution == QLatin1String("1k")) {
      selected_ = i;
      return;
    }
  }
}

void PolyHavenDownloadController::select(int index) {
  if (index < 0 || std::size_t(index) >= options_.size() || downloading_) return;
  selected_ = std::size_t(index);
  Q_EMIT changed();
}

void PolyHavenDownloadController::startDownload() { download(); }

QCoro::Task<void> PolyHavenDownloadController::download() {
  if (!selected_ || downloading_) co_return;
  QPointer<PolyHavenDownloadController> self(this);
  const auto option = options_[*selected_];
  downloading_ = true;
  progress_ = 0.0;
  error_.clear();
  Q_EMIT changed();
  Q_EMIT progressChanged();
  const auto target = download_target(files_.riRididAssetsPath().toStdString(), assetId_, option);
  if (!target) {
    downloading_ = false;
    error_ = QStringLiteral("The asset's name leaves no file name");
    Q_EMIT changed();
    co_return;
  }
  auto progress = [self](std::int64_t received, std::int64_t total) {
    if (!self || total <= 0) return;
    self->progress_ = double(received) / double(total);
    Q_EMIT self->progressChanged();
  };
  auto transfer = service_.downloadFile(option, *target, progress);
  auto done = co_await transfer;
  if (!self) co_return;  // the file is written all the same; the dialog's part is dropped
  downloading_ = false;
  if (done) {
    downloadedFile_ = *done;
    UI::presentSuccess(S::instance().text(QStringLiteral("polyHavenDownloadSuccess")));
  } else {
    log()->error("Error downloading a Poly Haven asset: {}", done.error().text().toStdString());
    error_ = poly_haven_error_text(done.error());
  }
  Q_EMIT changed();
}

QUrl PolyHavenDownloadController::exportTarget() const {
  if (!downloadedFile_) return {};
  return export_suggestion(*downloadedFile_, files_.documentsDirectory());
}

void PolyHavenDownloadController::exportDownloadedFile(const QUrl& target) {
  if (downloadedFile_) export_and_tell(*downloadedFile_, target);
}

}  // namespace app::features::environments
