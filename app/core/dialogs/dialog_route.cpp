#include "app/core/dialogs/dialog_route.h"

namespace app::core::dialogs {

DialogAction adaptiveAction(const QString& label, std::function<void(DialogRoute&)> action) {
  return {label, std::move(action)};
}

DialogRoute::DialogRoute(Kind kind, QString title, QString message,
                         std::vector<DialogAction> actions, bool dismissible, QString content,
                         QObject* parent)
    : QObject(parent),
      kind_(kind),
      title_(std::move(title)),
      message_(std::move(message)),
      content_(std::move(content)),
      actions_(std::move(actions)),
      dismissible_(dismissible) {}

QString DialogRoute::kind() const {
  return kind_ == Kind::Progress ? QStringLiteral("progress") : QStringLiteral("alert");
}

QStringList DialogRoute::actionLabels() const {
  QStringList labels;
  for (const auto& action : actions_) labels << action.label;
  return labels;
}

void DialogRoute::trigger(int index) {
  if (!active_ || index < 0 || index >= static_cast<int>(actions_.size())) return;
  // A copy: the action may close the dialog, and the dialog may be gone after it.
  const auto run = actions_[static_cast<std::size_t>(index)].run;
  if (run) run(*this);
}

void DialogRoute::dismiss() {
  if (dismissible_) close();
}

void DialogRoute::close(const QVariant& result) {
  if (!active_) return;
  active_ = false;
  Q_EMIT closed(result);
}

void DialogController::State::complete(std::optional<QVariant> value) {
  if (completed) return;
  completed = true;
  result = std::move(value);
  auto callbacks = std::move(waiting);
  for (auto& callback : callbacks) callback(result);
}

DialogController::DialogController(DialogRoute* route)
    : route_(route), state_(std::make_shared<State>()) {
  if (route == nullptr) {
    state_->complete(std::nullopt);
    return;
  }
  // The connection keeps the state: a completion still runs when every controller is gone.
  QObject::connect(route, &DialogRoute::closed, route,
                   [state = state_](const QVariant& result) { state->complete(result); });
}

bool DialogController::isClosed() const { return route_.isNull() || !route_->active(); }

void DialogController::close() {
  if (isClosed()) return;
  // Completes with none first, so the route's own close cannot give it a result.
  state_->complete(std::nullopt);
  route_->close();
}

void DialogController::onComplete(Completion completion) const {
  if (!state_ || !completion) return;
  if (state_->completed) {
    completion(state_->result);
  } else {
    state_->waiting.push_back(std::move(completion));
  }
}

std::optional<QVariant> DialogController::result() const {
  return state_ ? state_->result : std::nullopt;
}

}  // namespace app::core::dialogs
