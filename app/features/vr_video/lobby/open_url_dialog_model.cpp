#include "app/features/vr_video/lobby/open_url_dialog_model.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QVariantMap>

namespace app::features::vr_video::lobby {

OpenUrlDialogModel::OpenUrlDialogModel(OpenUrlDialogState state, QObject* parent)
    : QObject(parent), state_(std::move(state)) {}

void OpenUrlDialogModel::setTitle(const QString& text) {
  if (state_.title == text) return;
  state_.title = text;
  Q_EMIT changed();
}

void OpenUrlDialogModel::setSaveUrl(bool on) {
  state_.saveUrl = on;
  Q_EMIT changed();
}

QVariantList OpenUrlDialogModel::bookmarkRows() const {
  QVariantList rows;
  for (const auto& saved : state_.bookmarks()) {
    const auto text = [&](const char* key) {
      const auto found = saved.find(key);
      return found != saved.end() && found->is_string()
                 ? QString::fromStdString(found->get<std::string>())
                 : QString();
    };
    const QString url = text("url");
    const QString title = text("title");
    QVariantMap row;
    row[QStringLiteral("primary")] = title.isEmpty() ? url : title;
    row[QStringLiteral("secondary")] = title.isEmpty() ? QString() : url;
    rows.append(row);
  }
  return rows;
}

void OpenUrlDialogModel::editUrl(const QString& text) {
  state_.editUrl(text);
  Q_EMIT changed();
}

void OpenUrlDialogModel::paste() {
  const QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr || !open_) return;
  state_.paste(clipboard->text());
  Q_EMIT changed();
}

void OpenUrlDialogModel::clear() {
  state_.clear();
  Q_EMIT changed();
}

void OpenUrlDialogModel::setCoverageIndex(int index) {
  if (index < 0 || index > 2) return;
  state_.coverage = static_cast<SphereCoverage>(index);
  Q_EMIT changed();
}

void OpenUrlDialogModel::setStereoIndex(int index) {
  // The dialog offers mono and side by side only.
  if (index != static_cast<int>(StereoLayout::mono) &&
      index != static_cast<int>(StereoLayout::leftRight))
    return;
  state_.stereo = static_cast<StereoLayout>(index);
  Q_EMIT changed();
}

void OpenUrlDialogModel::submit() {
  if (!open_) return;
  auto result = state_.submit();
  if (!result) {
    Q_EMIT changed();
    return;
  }
  finish(std::move(result));
}

bool OpenUrlDialogModel::validRow(int row) const {
  return open_ && row >= 0 && static_cast<std::size_t>(row) < state_.bookmarks().size();
}

void OpenUrlDialogModel::pick(int row) {
  if (validRow(row)) finish(state_.pick(static_cast<std::size_t>(row)));
}

void OpenUrlDialogModel::removeSaved(int row) {
  if (!validRow(row)) return;
  state_.removeSaved(static_cast<std::size_t>(row));
  Q_EMIT changed();
}

void OpenUrlDialogModel::dismiss() {
  if (open_) finish(std::nullopt);
}

void OpenUrlDialogModel::finish(std::optional<OpenUrlResult> result) {
  open_ = false;
  result_ = std::move(result);
  Q_EMIT finished();
}

}  // namespace app::features::vr_video::lobby
