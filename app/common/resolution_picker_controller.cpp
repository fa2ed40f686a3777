#include "app/common/resolution_picker_controller.h"

#include <QTimer>

#include "app/services/monitor_texts.h"
#include "app/services/screen_links.h"
#include "app/services/storage_service.h"

namespace app::common {

using namespace services::monitor_texts;
namespace {

using services::native::VirtualDisplayResolution;

}  // namespace

ResolutionPickerController::ResolutionPickerController(QObject* parent)
    : QObject(parent), selected_(restoredIndex()) {}

int ResolutionPickerController::restoredIndex() {
  const auto& options = VirtualDisplayResolution::options();
  if (auto* s = services::screen_links::storage()) {
    if (auto stored = s->lastSelectedResolution()) {
      for (std::size_t i = 0; i < options.size(); ++i) {
        if (options[i].compositeKey() == stored->compositeKey()) return static_cast<int>(i);
      }
    }
  }
  for (std::size_t i = 0; i < options.size(); ++i) {
    if (options[i].width == 1920 && options[i].height == 1080) return static_cast<int>(i);
  }
  return 0;
}

void ResolutionPickerController::setTitle(const QString& title) {
  title_ = title;
  Q_EMIT changed();
}

QStringList ResolutionPickerController::entries() const {
  QStringList out;
  for (const auto& entry : VirtualDisplayResolution::options()) {
    out.push_back(resolution_entry_text(entry, title_));
  }
  return out;
}

void ResolutionPickerController::componentComplete() {
  // After the first frame, so that the user of the picker exists by then.
  QTimer::singleShot(0, this, [this] { Q_EMIT chosen(selected_); });
}

void ResolutionPickerController::choose(int index) {
  const auto& options = VirtualDisplayResolution::options();
  if (index < 0 || index >= static_cast<int>(options.size())) return;
  if (auto* s = services::screen_links::storage())
    s->setLastSelectedResolution(options[static_cast<std::size_t>(index)]);
  selected_ = index;
  Q_EMIT changed();
  Q_EMIT chosen(index);
}

}  // namespace app::common
