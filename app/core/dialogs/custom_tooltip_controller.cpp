#include "app/core/dialogs/custom_tooltip_controller.h"

namespace app::core::dialogs {

CustomTooltipController::CustomTooltipController(MayShow may_show, std::function<void()> action,
                                                 SetMayShow set_may_show, QObject* parent)
    : QObject(parent),
      name_(QString::fromLatin1(kConnectArSpaceTooltip)),
      may_show_(std::move(may_show)),
      action_(std::move(action)),
      set_may_show_(std::move(set_may_show)) {
  has_display_ = may_show_ && may_show_(name_);
  listening_ = has_display_;
}

void CustomTooltipController::showTooltip() {
  // Without a display (the switch came back on after the button was made) there is nothing to
  // explain with, so the press must not be lost.
  if (has_display_ && may_show_ && may_show_(name_)) {
    if (!shown_) {
      shown_ = true;
      Q_EMIT shownChanged();
    }
    return;
  }
  if (action_) action_();
}

void CustomTooltipController::hideTooltip() {
  if (!shown_) return;
  shown_ = false;
  Q_EMIT shownChanged();
  if (!listening_) return;
  listening_ = false;
  if (set_may_show_) set_may_show_(name_, false);
  if (action_) action_();
}

}  // namespace app::core::dialogs
