#include "app/common/remove_all_controller.h"

#include <QPointer>

#include "app/services/native/native_bridge_service.h"
#include "app/services/native/virtual_display_service.h"
#include "app/services/screen_links.h"

namespace app::common {
namespace {

QCoro::Task<void> read_count(QPointer<RemoveAllController> button, std::function<void(int)> show) {
  auto* displays = services::screen_links::virtual_displays();
  if (displays == nullptr) co_return;
  auto ids = co_await displays->getVirtualDisplayIds();
  if (button && ids) show(static_cast<int>(ids->size()));
}

}  // namespace

RemoveAllController::RemoveAllController(QObject* parent) : QObject(parent) {
  if (auto* b = services::screen_links::bridge()) {
    connect(b, &services::native::NativeBridgeService::renderingWindowsChanged, this,
            &RemoveAllController::updateVirtualDisplayCount);
  }
  updateVirtualDisplayCount();
}

QString RemoveAllController::label() const {
  if (count_ < 1) return services::screen_links::tr_text("arRemoveAll");
  return services::screen_links::tr_format("arRemoveAllCount", {QString::number(count_)});
}

void RemoveAllController::updateVirtualDisplayCount() {
  QPointer<RemoveAllController> self(this);
  (void)read_count(self, [self](int count) {
    if (!self || self->count_ == count) return;
    self->count_ = count;
    Q_EMIT self->countChanged();
  });
}

void RemoveAllController::removeAll() {
  if (auto* d = services::screen_links::virtual_displays()) (void)d->removeAll();
}

}  // namespace app::common
