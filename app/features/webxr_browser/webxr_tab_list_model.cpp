#include "app/features/webxr_browser/webxr_tab_list_model.h"

#include <QUrl>

namespace app::features::webxr_browser {

WebxrTabListModel::WebxrTabListModel(const WebxrTabs& tabs, const bool& incognito, QObject* parent)
    : QAbstractListModel(parent), tabs_(tabs), incognito_(incognito) {}

int WebxrTabListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(tabs_.tabs().size());
}

QVariant WebxrTabListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const WebxrTab& tab = tabs_.tabs()[static_cast<std::size_t>(index.row())];
  switch (role) {
    case IdRole:
      return tab.id;
    case UrlRole:
      return tab.url;
    case TitleRole:
      return tab.displayTitle();
    case ProgressRole:
      return tab.progress;
    case LetterRole:
      return tabIconLetter(tab.url);
    case PrivateRole:
      return incognito_;
    default:
      return {};
  }
}

QHash<int, QByteArray> WebxrTabListModel::roleNames() const {
  return {{IdRole, "tabId"},          {UrlRole, "url"},       {TitleRole, "title"},
          {ProgressRole, "progress"}, {LetterRole, "letter"}, {PrivateRole, "privateMode"}};
}

void WebxrTabListModel::beginAppend() { beginInsertRows({}, rowCount(), rowCount()); }
void WebxrTabListModel::endAppend() { endInsertRows(); }
void WebxrTabListModel::beginRemove(int row) { beginRemoveRows({}, row, row); }
void WebxrTabListModel::endRemove() { endRemoveRows(); }

void WebxrTabListModel::remakeAll() {
  beginResetModel();
  endResetModel();
}

void WebxrTabListModel::changed(int row) {
  if (row < 0 || row >= rowCount()) return;
  Q_EMIT dataChanged(index(row), index(row));
}

QString tabIconLetter(const QString& url) {
  const QUrl parsed(url, QUrl::TolerantMode);
  const QString host = parsed.isValid() ? parsed.host() : QString();
  return host.isEmpty() ? QStringLiteral("?") : host.left(1).toUpper();
}

}  // namespace app::features::webxr_browser
