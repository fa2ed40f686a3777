#pragma once
// The state of the remote browser: the trail of opened folders on one server, the listing of the
// current level, and which load's result applies (only the newest one started).

#include <QtQmlIntegration/qqmlintegration.h>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <functional>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QCoro/QCoroTask>

#include "app/features/vr_video/remote/remote_media_client.h"

namespace app::features::vr_video::remote {

class RemoteBrowserModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the lobby")
  Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)
  Q_PROPERTY(QVariantList crumbs READ crumbs NOTIFY changed)
  Q_PROPERTY(QString serverName READ serverName NOTIFY changed)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(QString panelText READ panelText NOTIFY changed)
  Q_PROPERTY(bool failed READ failed NOTIFY changed)
  Q_PROPERTY(QString qualityLabel READ qualityLabel NOTIFY changed)

 public:
  struct Crumb {
    QString id;
    QString title;
  };

  explicit RemoteBrowserModel(QObject* parent = nullptr);
  ~RemoteBrowserModel() override;

  /// A client of another server clears the trail and loads its libraries.
  void setClient(RemoteMediaClient* client);
  /// Inside a folder a changed search reloads it; at the library level it only filters.
  void setSearchQuery(const QString& query);

  QCoro::Task<void> loadCurrentLevel();
  void openFolder(const RemoteMediaNode& folder);
  /// Below 0 is the server root; the current level does nothing.
  void navigateToBreadcrumb(int index);
  /// At the library level, the libraries whose title holds the search text; else all.
  std::vector<RemoteMediaNode> visibleNodes() const;

  const std::vector<Crumb>& path() const { return path_; }
  const std::vector<RemoteMediaNode>& nodes() const { return nodes_; }
  bool loading() const { return loading_; }
  const std::optional<QString>& error() const { return error_; }
  /// "Loading from server...", the error, an empty-level text, or "" when the grid shows.
  QString panelText() const;
  /// The panel shows a load failure (and offers to retry).
  bool failed() const { return !loading_ && error_.has_value(); }

  // For the screen: one map per visible node (title, folder, badges, duration, progress), the
  // trail's titles, and the calls its buttons make.
  QVariantList cards() const;
  QVariantList crumbs() const;
  QString serverName() const { return client_ ? client_->config().name : QString(); }
  QString qualityLabel() const { return caps(quality_).label; }
  void setQuality(StreamQuality quality);
  /// The watched fraction of a video card, 0..1.
  std::function<double(const RemoteMediaNode&)> progressFor;
  Q_INVOKABLE void openCard(int index);
  /// A pick in the quality menu: only told to the lobby, which passes the quality back.
  Q_INVOKABLE void chooseQuality(const QString& label);
  Q_INVOKABLE void goToCrumb(int index) { navigateToBreadcrumb(index); }
  Q_INVOKABLE void reload() { loadCurrentLevel(); }
  Q_INVOKABLE static int columns(double width) { return columnsFor(width); }

  /// Grid columns for a width: 4 from 1100, 3 from 760, 2 from 460, else 1.
  static int columnsFor(double width);
  /// "mm:ss" under an hour, "h:mm:ss" above; "" for none or 0.
  static QString formattedDuration(std::optional<std::int64_t> ms);

 Q_SIGNALS:
  void changed();
  /// A video card was tapped; the lobby plays it.
  void playRequested(int index);
  void qualityChosen(StreamQuality quality);

 private:
  RemoteMediaClient* client_ = nullptr;
  bool shown_ = false;
  QString serverId_;
  QString search_;
  std::vector<Crumb> path_;
  std::vector<RemoteMediaNode> nodes_;
  bool loading_ = true;
  std::optional<QString> error_;
  StreamQuality quality_ = StreamQuality::original;
  unsigned generation_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace app::features::vr_video::remote
