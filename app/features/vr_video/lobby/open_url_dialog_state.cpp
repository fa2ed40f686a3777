#include "app/features/vr_video/lobby/open_url_dialog_state.h"

#include <QUrl>

namespace app::features::vr_video::lobby {
namespace {

using Json = nlohmann::ordered_json;

StereoLayout offered(StereoLayout stereo) {
  return stereo == StereoLayout::topBottom ? StereoLayout::leftRight : stereo;
}

QString text_member(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                               : QString();
}

// A stored index in 0..2, else none (the dialog then takes the first value).
std::optional<int> index_member(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number_integer()) return std::nullopt;
  const auto value = it->get<std::int64_t>();
  return value >= 0 && value <= 2 ? std::optional<int>(static_cast<int>(value)) : std::nullopt;
}

}  // namespace

OpenUrlDialogState::OpenUrlDialogState(std::vector<Json> savedUrls,
                                       std::function<void(const QString&)> onRemoveSavedUrl,
                                       QString initialUrl, StereoLayout initialStereo,
                                       SphereCoverage initialCoverage)
    : url(std::move(initialUrl)),
      stereo(offered(initialStereo)),
      coverage(initialCoverage),
      bookmarks_(std::move(savedUrls)),
      onRemove_(std::move(onRemoveSavedUrl)) {}

void OpenUrlDialogState::editUrl(const QString& text) {
  url = text;
  errorText_.reset();
}

void OpenUrlDialogState::paste(const QString& clipboardText) {
  if (clipboardText.isEmpty()) return;
  url = clipboardText.trimmed();
  errorText_.reset();
}

void OpenUrlDialogState::clear() {
  url.clear();
  errorText_.reset();
}

std::optional<OpenUrlResult> OpenUrlDialogState::submit() {
  const QString text = url.trimmed();
  const QUrl parsed(text, QUrl::StrictMode);
  const QString scheme = parsed.scheme();  // QUrl keeps schemes in lower case
  const bool valid = !text.isEmpty() && parsed.isValid() &&
                     (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
                      scheme == QLatin1String("rtsp"));
  if (!valid) {
    errorText_ = QStringLiteral("Enter a valid http://, https://, or rtsp:// stream URL");
    return std::nullopt;
  }
  OpenUrlResult result;
  result.url = text;
  if (!title.trimmed().isEmpty()) result.title = title.trimmed();
  result.stereo = stereo;
  result.coverage = coverage;
  result.save = saveUrl;
  return result;
}

OpenUrlResult OpenUrlDialogState::pick(std::size_t row) const {
  OpenUrlResult result;
  if (row >= bookmarks_.size() || !bookmarks_[row].is_object()) return result;
  const Json& saved = bookmarks_[row];
  result.url = text_member(saved, "url");
  if (saved.contains("title") && saved["title"].is_string())
    result.title = text_member(saved, "title");
  result.stereo = offered(stereo_layout_from_index(index_member(saved, "stereo").value_or(0))
                              .value_or(StereoLayout::mono));
  result.coverage = sphere_coverage_from_index(index_member(saved, "coverage").value_or(0))
                        .value_or(SphereCoverage::full);
  result.save = false;
  return result;
}

void OpenUrlDialogState::removeSaved(std::size_t row) {
  if (row >= bookmarks_.size()) return;
  const QString removed =
      bookmarks_[row].is_object() ? text_member(bookmarks_[row], "url") : QString();
  if (onRemove_) onRemove_(removed);
  bookmarks_.erase(bookmarks_.begin() + static_cast<std::ptrdiff_t>(row));
}

}  // namespace app::features::vr_video::lobby
