#include "app/core/dialogs/presenters.h"

#include <QJSEngine>
#include <QQmlEngine>

#include <algorithm>

#include "app/core/dialogs/common_texts.h"
#include "app/core/dialogs/log.h"
#include "app/core/locator.h"

namespace app::core::dialogs {
namespace {

void close_if_open(DialogRoute& route) { route.close(); }

}  // namespace

Presenters::Presenters(QObject* parent) : QObject(parent) {}

Presenters::~Presenters() = default;

Presenters& Presenters::shared() {
  return Locator::instance().get_or_add<Presenters>(
      QStringLiteral("Presenters"), [] { return std::make_unique<Presenters>(nullptr); });
}

Presenters* Presenters::create(QQmlEngine*, QJSEngine*) {
  Presenters* presenters = &shared();
  QJSEngine::setObjectOwnership(presenters, QJSEngine::CppOwnership);
  return presenters;
}

QList<QObject*> Presenters::dialogs() const {
  QList<QObject*> list;
  for (const auto& route : routes_) list << route.get();
  return list;
}

void Presenters::setHost(QObject* host) {
  if (host_ == host) return;
  host_ = host;
  Q_EMIT hostChanged();
}

void Presenters::present(MessageKind kind, const QString& text, std::chrono::milliseconds duration,
                         Closed closed, const char* missing_context) {
  if (host_.isNull()) {
    log()->error(QString::fromUtf8(missing_context));
    if (closed) closed();
    return;
  }
  messages_.present(kind, text, duration, std::move(closed));
}

void Presenters::presentError(const QString& text, Closed closed) {
  present(MessageKind::Error, text, kShortMessageDuration, std::move(closed),
          "UI.errorSnackbar: context is null");
}

void Presenters::presentSuccess(const QString& text, Closed closed) {
  present(MessageKind::Success, text, kShortMessageDuration, std::move(closed),
          "UI.successSnackBar: context is null");
}

void Presenters::presentWarning(const QString& text, std::chrono::milliseconds duration,
                                Closed closed) {
  present(MessageKind::Warning, text, duration, std::move(closed),
          "UI.errorSnackbar: context is null");
}

void Presenters::presentBottomSheet(const QString& text, std::chrono::milliseconds duration,
                                    Closed closed) {
  present(MessageKind::BottomSheet, text, duration, std::move(closed),
          "UI.presentBottomSheet: context is null");
}

void Presenters::presentErrorDialog(const ErrorValue& error) {
  QString message = common_text("appSomethingWentWrong");
  switch (error.source) {
    case ErrorValue::Source::Text:
      message = error.text;
      break;
    case ErrorValue::Source::CallFailure:
      if (!error.text.isEmpty()) message = error.text;
      break;
    case ErrorValue::Source::Other:
      log()->debug(QStringLiteral("Unknown Error: ") + error.text);
      break;
  }
  if (host_.isNull()) {
    log()->error(QStringLiteral("presentErrorDialog: context is null"));
    return;
  }
  kDialog({.title = common_text("appError"), .message = message, .confirmAction = close_if_open});
}

void Presenters::kDialog(KDialog dialog, Closed closed) {
  std::vector<DialogAction> actions;
  actions.push_back(adaptiveAction(dialog.cancelLabel.value_or(common_text("actionCancel")),
                                   dialog.cancelAction ? dialog.cancelAction : close_if_open));
  actions.push_back(adaptiveAction(dialog.confirmLabel.value_or(common_text("actionOk")),
                                   std::move(dialog.confirmAction)));
  for (auto& extra : dialog.extraActions) actions.push_back(std::move(extra));
  const DialogController controller = showRoute(std::make_unique<DialogRoute>(
      DialogRoute::Kind::Alert, dialog.title, dialog.message, std::move(actions), true));
  if (closed) controller.onComplete([closed = std::move(closed)](const auto&) { closed(); });
}

void Presenters::presentInformationalDialog(InformationalDialog dialog,
                                            const InfoDialogSwitches& switches, Closed closed) {
  const QString name = dialog.dialogName;
  if (switches.canShowInfoDialog && !switches.canShowInfoDialog(name)) {
    log()->info(QStringLiteral("No need to show ") + name + QStringLiteral(" dialog"));
    if (closed) closed();
    return;
  }
  auto set_show = switches.setShowInfoDialog;
  auto confirm = std::move(dialog.confirmAction);
  kDialog({.title = dialog.title,
           .message = dialog.message,
           .confirmAction =
               [confirm](DialogRoute& route) {
                 route.close();
                 if (confirm) confirm();
               },
           .extraActions = std::move(dialog.extraActions),
           .cancelLabel = common_text("appDontShowAgain"),
           .confirmLabel = dialog.confirmLabel.value_or(common_text("actionOk")),
           .cancelAction =
               [set_show, name](DialogRoute& route) {
                 route.close();
                 if (set_show) set_show(name, false);
               }},
          std::move(closed));
}

platform::Result<DialogController> Presenters::showProgressIndicator(const QString& content) {
  if (host_.isNull()) {
    return platform::fail(platform::ErrorKind::Failed, "Failed to presenting Indicator");
  }
  return showRoute(std::make_unique<DialogRoute>(DialogRoute::Kind::Progress, QString(), QString(),
                                                 std::vector<DialogAction>{}, false, content));
}

DialogRoute* Presenters::showProgress(const QString& content) {
  if (!showProgressIndicator(content)) return nullptr;
  return static_cast<DialogRoute*>(routes_.back().get());
}

DialogController Presenters::showRoute(std::unique_ptr<DialogRoute> route) {
  DialogRoute* shown = route.get();
  DialogController controller(shown);
  connect(shown, &DialogRoute::closed, this, [this, shown] { remove(shown); });
  routes_.push_back(std::move(route));
  Q_EMIT dialogsChanged();
  return controller;
}

void Presenters::remove(DialogRoute* route) {
  const auto it = std::find_if(routes_.begin(), routes_.end(),
                               [route](const auto& r) { return r.get() == route; });
  if (it == routes_.end()) return;
  // The route may be closing from inside one of its own actions: it is deleted later.
  it->release()->deleteLater();
  routes_.erase(it);
  Q_EMIT dialogsChanged();
}

}  // namespace app::core::dialogs
