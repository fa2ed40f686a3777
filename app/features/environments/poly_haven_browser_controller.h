#pragma once
// The Poly Haven page's logic: a search (or the whole HDRI list for a blank text) through the
// Poly Haven service, its error, and the pages of cards with the paging bar's numbers. A newer
// search does not cancel an older one: the one that finishes last sets the list.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <vector>

#include <QCoro/QCoroTask>

#include "app/services/polyheaven_client/poly_haven_models.h"

namespace app::services {
class PolyHavenService;
}

namespace app::features::environments {

/// A failure as the user reads it: an unreachable Poly Haven in the table's words, else the
/// failure's own text.
QString poly_haven_error_text(const services::polyheaven_client::PolyHavenApiException& error);

class PolyHavenBrowserController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY changed)
  Q_PROPERTY(QString checkedAgainText READ checkedAgainText NOTIFY changed)
  Q_PROPERTY(int count READ count NOTIFY changed)
  /// The cards of the current page: "id", "name" (with spaces for "_"), "badge", "thumbnail".
  Q_PROPERTY(QVariantList pageItems READ pageItems NOTIFY changed)
  Q_PROPERTY(int currentPage READ currentPage NOTIFY changed)
  Q_PROPERTY(int perPage READ perPage WRITE setPerPage NOTIFY changed)
  Q_PROPERTY(int totalPages READ totalPages NOTIFY changed)
  Q_PROPERTY(QString showingText READ showingText NOTIFY changed)
  Q_PROPERTY(QString pageText READ pageText NOTIFY changed)
  Q_PROPERTY(QString siteUrl READ siteUrl CONSTANT)

 public:
  explicit PolyHavenBrowserController(QObject* parent = nullptr);
  PolyHavenBrowserController(services::PolyHavenService& service, QObject* parent = nullptr);

  QString searchText() const { return searchText_; }
  void setSearchText(const QString& text);
  bool loading() const { return loading_; }
  QString error() const { return error_; }
  /// When a search failed again after a failed one: that it was checked again, and when; a
  /// repeated error would otherwise look as if the button did nothing.
  QString checkedAgainText() const { return checkedAgainText_; }
  int count() const { return int(assets_.size()); }
  QVariantList pageItems() const;
  int currentPage() const { return currentPage_; }
  int perPage() const { return perPage_; }
  /// 12, 24, 48 or 96; back to the first page.
  void setPerPage(int perPage);
  int totalPages() const;
  QString showingText() const;
  QString pageText() const;
  QString siteUrl() const;

  Q_INVOKABLE void performSearch();
  QCoro::Task<void> search();
  Q_INVOKABLE void previousPage();
  Q_INVOKABLE void nextPage();

 Q_SIGNALS:
  void changed();
  void searchTextChanged();

 private:
  services::PolyHavenService& service_;
  QString searchText_;
  bool loading_ = false;
  QString error_;
  QString checkedAgainText_;
  std::vector<services::polyheaven_client::Asset> assets_;
  int currentPage_ = 1;
  int perPage_ = 24;
};

}  // namespace app::features::environments
