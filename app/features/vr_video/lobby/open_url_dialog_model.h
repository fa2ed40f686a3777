#pragma once
// The open-stream dialog's state for its screen: fields, chips and saved rows as properties, and
// the dialog's result handed on through `finished`.

#include <QtQmlIntegration/qqmlintegration.h>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

#include "app/features/vr_video/lobby/open_url_dialog_state.h"

namespace app::features::vr_video::lobby {

class OpenUrlDialogModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the lobby")
  Q_PROPERTY(QString url READ url NOTIFY changed)
  Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY changed)
  Q_PROPERTY(int stereoIndex READ stereoIndex NOTIFY changed)
  Q_PROPERTY(int coverageIndex READ coverageIndex NOTIFY changed)
  Q_PROPERTY(bool saveUrl READ saveUrl WRITE setSaveUrl NOTIFY changed)
  Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
  Q_PROPERTY(QVariantList bookmarkRows READ bookmarkRows NOTIFY changed)

 public:
  explicit OpenUrlDialogModel(OpenUrlDialogState state, QObject* parent = nullptr);

  QString url() const { return state_.url; }
  QString title() const { return state_.title; }
  void setTitle(const QString& text);
  int stereoIndex() const { return static_cast<int>(state_.stereo); }
  int coverageIndex() const { return static_cast<int>(state_.coverage); }
  bool saveUrl() const { return state_.saveUrl; }
  void setSaveUrl(bool on);
  QString errorText() const { return state_.errorText().value_or(QString()); }
  /// One row per saved address: {"primary", "secondary"}; secondary is empty without a title.
  QVariantList bookmarkRows() const;
  /// What the dialog returned, none while open or when closed without a result.
  const std::optional<OpenUrlResult>& result() const { return result_; }

  Q_INVOKABLE void editUrl(const QString& text);
  /// Reads the clipboard's plain text.
  Q_INVOKABLE void paste();
  Q_INVOKABLE void clear();
  Q_INVOKABLE void setCoverageIndex(int index);
  Q_INVOKABLE void setStereoIndex(int index);
  Q_INVOKABLE void submit();
  Q_INVOKABLE void pick(int row);
  Q_INVOKABLE void removeSaved(int row);
  Q_INVOKABLE void dismiss();

 Q_SIGNALS:
  void changed();
  /// The dialog closed; `result()` tells with what.
  void finished();

 private:
  void finish(std::optional<OpenUrlResult> result);
  bool validRow(int row) const;

  OpenUrlDialogState state_;
  std::optional<OpenUrlResult> result_;
  bool open_ = true;
};

}  // namespace app::features::vr_video::lobby
