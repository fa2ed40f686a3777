#include "app/core/app_frame.h"

#include <QTimer>

#include "app/core/dialogs/presenters.h"
#include "app/core/log.h"
#include "app/core/window_manager.h"

namespace app::core {

AppFrame::AppFrame(WindowManager& window, CloseServices services,
                   std::chrono::milliseconds cleanup_limit, QObject* parent)
    : QObject(parent),
      window_(window),
      services_(std::move(services)),
      cleanup_limit_(cleanup_limit) {}

void AppFrame::start() {
  connect(&window_, &WindowManager::closeRequested, this, [this] { (void)on_window_close(); });
  window_.set_prevent_close(true);
}

QCoro::Task<void> AppFrame::on_window_close() {
  // A second close request while the first is cleaning up changes nothing.
  if (closing_) co_return;
  closing_ = true;
  window_.hide();
  if (!window_.is_prevent_close()) {
    closing_ = false;
    co_return;
  }
  if (services_.stop_renderer) services_.stop_renderer();
  // A clean-up that hangs (a driver that never answers) must not keep a hidden program alive.
  QTimer::singleShot(cleanup_limit_, this, [this] {
    log()->error(QStringLiteral("Cleaning up virtual displays took too long; closing anyway"));
    window_.destroy();
  });
  co_await clean_up_virtual_displays();
  window_.destroy();
}

QCoro::Task<void> AppFrame::clean_up_virtual_displays() {
  auto progress = dialogs::UI::showProgressIndicator();
  QString failure;
  if (services_.virtual_display_ids) {
    auto ids = co_await services_.virtual_display_ids();
    if (!ids) {
      failure = ids.error().text;
    } else if (!ids->empty() && services_.remove_all_virtual_displays) {
      auto removed = co_await services_.remove_all_virtual_displays();
      if (!removed) failure = removed.error().text;
    }
  }
  if (!failure.isEmpty()) {
    log()->error(QStringLiteral("Error cleaning up virtual displays: ") + failure);
  }
  if (progress) progress->close();
}

}  // namespace app::core
