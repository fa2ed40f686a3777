#include "app/features/environments/poly_haven_browser_controller.h"

#include <QPointer>
#include <QTime>

#include <algorithm>

#include "app/core/l10n/s.h"
#include "app/services/online_http.h"
#include "app/services/poly_haven_service.h"

namespace app::features::environments {
namespace {

namespace ph = services::polyheaven_client;

QString shown_name(const std::string& name) {
  return QString::fromStdString(name).replace(QLatin1Char('_'), QLatin1Char(' '));
}

// A thumbnail is fetched only from an address the app may talk to.
QString thumbnail_of(const ph::Asset& asset) {
  if (!asset.thumbnailUrl) return {};
  const QString url = QString::fromStdString(*asset.thumbnailUrl);
  return services::online::allowed_url(QUrl(url)) ? url : QString();
}

}  // namespace

QString poly_haven_error_text(const ph::PolyHavenApiException& error) {
  if (error.unreachable)
    return core::l10n::S::instance().text(QStringLiteral("polyHavenUnreachable"));
  return error.text();
}

PolyHavenBrowserController::PolyHavenBrowserController(QObject* parent)
    : PolyHavenBrowserController(services::PolyHavenService::to(), parent) {}

PolyHavenBrowserController::PolyHavenBrowserController(services::PolyHavenService& service,
                                                       QObject* parent)
    : QObject(parent), service_(service) {}

void PolyHavenBrowserController::setSearchText(const QString& text) {
  if (text == searchText_) return;
  searchText_ = text;
  Q_EMIT searchTextChanged();
}

QVariantList PolyHavenBrowserController::pageItems() const {
  QVariantList out;
  const std::size_t start = std::size_t(currentPage_ - 1) * std::size_t(perPage_);
  for (std::size_t i = start; i < assets_.size() && i < start + std::size_t(perPage_); ++i) {
    const auto& a = assets_[i];
    out.push_back(QVariantMap{{QStringLiteral("id"), QString::fromStdString(a.id)},
                              {QStringLiteral("name"), shown_name(a.name)},
                              {QStringLiteral("badge"), a.type ? ph::queryValue(*a.type).toUpper()
                                                               : QStringLiteral("ASSET")},
                              {QStringLiteral("thumbnail"), thumbnail_of(a)}});
  }
  return out;
}

void PolyHavenBrowserController::setPerPage(int perPage) {
  if (perPage != 12 && perPage != 24 && perPage != 48 && perPage != 96) return;
  perPage_ = perPage;
  currentPage_ = 1;
  Q_EMIT changed();
}

int PolyHavenBrowserController::totalPages() const {
  const int pages = (count() + perPage_ - 1) / perPage_;
  return std::clamp(pages, 1, 9999);
}

QString PolyHavenBrowserController::showingText() const {
  const int first = (currentPage_ - 1) * perPage_ + 1;
  const int last = std::clamp(currentPage_ * perPage_, 0, count());
  return core::l10n::S::instance().format(
      QStringLiteral("polyHavenShowingAssetsCount"),
      QStringList{QString::number(first), QString::number(last), QString::number(count())});
}

QString PolyHavenBrowserController::pageText() const {
  return QStringLiteral("%1 / %2").arg(currentPage_).arg(totalPages());
}

QString PolyHavenBrowserController::siteUrl() const {
  return services::polyHavenSiteUrl() + QStringLiteral("/hdris");
}

void PolyHavenBrowserController::previousPage() {
  if (currentPage_ <= 1) return;
  --currentPage_;
  Q_EMIT changed();
}

void PolyHavenBrowserController::nextPage() {
  if (currentPage_ >= totalPages()) return;
  ++currentPage_;
  Q_EMIT changed();
}

void PolyHavenBrowserController::performSearch() { search(); }

QCoro::Task<void> PolyHavenBrowserController::search() {
  QPointer<PolyHavenBrowserController> self(this);
  const bool failedBefore = !error_.isEmpty();
  loading_ = true;
  error_.clear();
  checkedAgainText_.clear();
  Q_EMIT changed();
  auto fetching = service_.fetchAssets(searchText_, ph::AssetType::hdris);
  auto result = co_await fetching;
  if (!self) co_return;  // the page was closed meanwhile
  loading_ = false;
  if (result) {
    assets_ = std::move(*result);
    currentPage_ = 1;
  } else {
    error_ = poly_haven_error_text(result.error());
    if (failedBefore) {
      checkedAgainText_ = core::l10n::S::instance().format(
          QStringLiteral("polyHavenCheckedAgain"),
          QStringList{QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))});
    }
  }
  Q_EMIT changed();
}

}  // namespace app::features::environments
