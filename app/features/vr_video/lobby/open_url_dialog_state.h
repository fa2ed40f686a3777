#pragma once
// The open-stream dialog's state: the address and title, the format chips, the choice to keep
// the address, the saved addresses, and what the dialog returns.

#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/features/vr_video/vr_types.h"

namespace app::features::vr_video::lobby {

struct OpenUrlResult {
  QString url;
  std::optional<QString> title;
  StereoLayout stereo = StereoLayout::mono;
  SphereCoverage coverage = SphereCoverage::full;
  bool save = false;
};

class OpenUrlDialogState {
 public:
  OpenUrlDialogState(std::vector<nlohmann::ordered_json> savedUrls,
                     std::function<void(const QString&)> onRemoveSavedUrl, QString initialUrl,
                     StereoLayout initialStereo, SphereCoverage initialCoverage);

  QString url;
  QString title;
  StereoLayout stereo;
  SphereCoverage coverage;
  bool saveUrl = true;

  /// Every edit of the address clears the error.
  void editUrl(const QString& text);
  /// The clipboard's text, trimmed; empty text changes nothing.
  void paste(const QString& clipboardText);
  void clear();
  /// The result for a valid http, https or rtsp address; else none, and the error is shown.
  std::optional<OpenUrlResult> submit();
  /// The result of a saved row: played as stored, never saved again.
  OpenUrlResult pick(std::size_t row) const;
  void removeSaved(std::size_t row);

  const std::optional<QString>& errorText() const { return errorText_; }
  const std::vector<nlohmann::ordered_json>& bookmarks() const { return bookmarks_; }

 private:
  std::vector<nlohmann::ordered_json> bookmarks_;
  std::function<void(const QString&)> onRemove_;
  std::optional<QString> errorText_;
};

}  // namespace app::features::vr_video::lobby
