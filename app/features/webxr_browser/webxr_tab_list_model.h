#pragma once
// The tabs as a list model for the tab bar and the stack of web views: rows keep their identity
// while a tab changes, so no web view is rebuilt.

#include <QAbstractListModel>

#include "app/features/webxr_browser/webxr_tab.h"

namespace app::features::webxr_browser {

class WebxrTabListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  enum Role {
    IdRole = Qt::UserRole + 1,
    UrlRole,
    TitleRole,
    ProgressRole,
    LetterRole,
    PrivateRole
  };

  /// `incognito` is read when a row's view is made: its profile for the view's life.
  WebxrTabListModel(const WebxrTabs& tabs, const bool& incognito, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  /// Calls from the owner around each change of the list.
  void beginAppend();
  void endAppend();
  void beginRemove(int row);
  void endRemove();
  void changed(int row);
  /// Every row anew: the views of all tabs are made again.
  void remakeAll();

 private:
  const WebxrTabs& tabs_;
  const bool& incognito_;
};

/// The letter of a tab's icon: the first character of its url's host, upper case, or "?".
QString tabIconLetter(const QString& url);

}  // namespace app::features::webxr_browser
