#pragma once
// The presenters of messages and dialogs that every screen and service calls: `UI` for C++,
// the QML singleton `UI` for the window's message bar and dialog layer. They show nothing, and
// log, while no window has attached its presenter host.

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <concepts>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/core/dialogs/dialog_route.h"
#include "app/core/dialogs/message_queue.h"
#include "app/core/logging/logger_service.h"
#include "platform/error.h"

class QQmlEngine;
class QJSEngine;

namespace app::core::dialogs {

using Closed = std::function<void()>;

/// An error handed to the error dialog: a text, a failed platform or native call with its
/// message text, or any other value by its text form.
struct ErrorValue {
  enum class Source { Text, CallFailure, Other };
  Source source = Source::Other;
  QString text;
};
inline ErrorValue error_value(const QString& text) { return {ErrorValue::Source::Text, text}; }
inline ErrorValue error_value(const char* text) { return error_value(QString::fromUtf8(text)); }
inline ErrorValue error_value(const std::exception& error) {
  return {ErrorValue::Source::Other, QString::fromUtf8(error.what())};
}
/// Error values of the project: `{kind, text}`.
template <class E>
requires requires(const E& e) { e.text; }
ErrorValue error_value(const E& error) {
  return {ErrorValue::Source::CallFailure, logging::log_text(error.text)};
}

/// The confirmation dialog's parts; unset labels and the cancel action take their defaults.
struct KDialog {
  QString title;
  QString message;
  std::function<void(DialogRoute&)> confirmAction;
  std::vector<DialogAction> extraActions;
  std::optional<QString> cancelLabel;
  std::optional<QString> confirmLabel;
  std::function<void(DialogRoute&)> cancelAction;
};

/// The "don't show again" switches of the information dialogs, by dialog name.
struct InfoDialogSwitches {
  std::function<bool(const QString& name)> canShowInfoDialog;
  std::function<void(const QString& name, bool show)> setShowInfoDialog;
};

struct InformationalDialog {
  QString title;
  QString message;
  QString dialogName;
  std::vector<DialogAction> extraActions;
  std::optional<QString> confirmLabel;
  std::function<void()> confirmAction;
};

class Presenters : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(UI)
  QML_SINGLETON
  Q_PROPERTY(app::core::dialogs::MessageQueue* messages READ messages CONSTANT)
  Q_PROPERTY(QList<QObject*> dialogs READ dialogs NOTIFY dialogsChanged)
  Q_PROPERTY(QObject* host READ host WRITE setHost NOTIFY hostChanged)

 public:
  // Not default-constructible, so that QML takes the process's presenters from `create`.
  explicit Presenters(QObject* parent);
  ~Presenters() override;

  /// The process's presenters, logging to the process's logger.
  static Presenters& shared();
  static Presenters* create(QQmlEngine*, QJSEngine*);

  MessageQueue* messages() { return &messages_; }
  /// The open dialogs, the top one last.
  QList<QObject*> dialogs() const;
  QObject* host() const { return host_; }
  /// The window's presenter host; messages and dialogs are shown only while there is one.
  void setHost(QObject* host);

  void presentError(const QString& text, Closed closed = {});
  void presentSuccess(const QString& text, Closed closed = {});
  void presentWarning(const QString& text, std::chrono::milliseconds duration, Closed closed = {});
  void presentBottomSheet(const QString& text, std::chrono::milliseconds duration,
                          Closed closed = {});

  /// The error dialog with the error's message, or "Something went wrong".
  void presentErrorDialog(const ErrorValue& error);
  /// The confirmation dialog; `closed` runs when it has closed.
  void kDialog(KDialog dialog, Closed closed = {});
  /// The information dialog, unless the user chose not to see `dialogName` again.
  void presentInformationalDialog(InformationalDialog dialog, const InfoDialogSwitches& switches,
                                  Closed closed = {});
  /// The blocking progress indicator with `content` below the spinner.
  platform::Result<DialogController> showProgressIndicator(const QString& content = {});
  /// Shows `route` on the dialog layer.
  DialogController showRoute(std::unique_ptr<DialogRoute> route);

  // The same for QML handlers.
  Q_INVOKABLE void showError(const QString& text) { presentError(text); }
  Q_INVOKABLE void showSuccess(const QString& text) { presentSuccess(text); }
  Q_INVOKABLE void showWarning(const QString& text, int milliseconds) {
    presentWarning(text, std::chrono::milliseconds(milliseconds));
  }
  Q_INVOKABLE void showBottomSheet(const QString& text, int milliseconds) {
    presentBottomSheet(text, std::chrono::milliseconds(milliseconds));
  }
  Q_INVOKABLE void showErrorDialog(const QString& text) { presentErrorDialog(error_value(text)); }
  Q_INVOKABLE void showConfirmation(const QString& title, const QString& message) {
    kDialog(
        {.title = title, .message = message, .confirmAction = [](DialogRoute& r) { r.close(); }});
  }
  /// The progress indicator's dialog, or null when there is no window.
  Q_INVOKABLE app::core::dialogs::DialogRoute* showProgress(const QString& content);

 Q_SIGNALS:
  void dialogsChanged();
  void hostChanged();

 private:
  void present(MessageKind kind, const QString& text, std::chrono::milliseconds duration,
               Closed closed, const char* missing_context);
  void remove(DialogRoute* route);

  MessageQueue messages_;
  QPointer<QObject> host_;
  std::vector<std::unique_ptr<DialogRoute>> routes_;
};

/// The presenters of the process for C++ callers.
struct UI {
  static void presentError(const QString& text, Closed closed = {}) {
    Presenters::shared().presentError(text, std::move(closed));
  }
  static void presentSuccess(const QString& text, Closed closed = {}) {
    Presenters::shared().presentSuccess(text, std::move(closed));
  }
  static void presentWarning(const QString& text, std::chrono::milliseconds duration,
                             Closed closed = {}) {
    Presenters::shared().presentWarning(text, duration, std::move(closed));
  }
  static void presentBottomSheet(const QString& text, std::chrono::milliseconds duration,
                                 Closed closed = {}) {
    Presenters::shared().presentBottomSheet(text, duration, std::move(closed));
  }
  template <class E>
  static void presentErrorDialog(const E& error) {
    Presenters::shared().presentErrorDialog(error_value(error));
  }
  static void kDialog(KDialog dialog, Closed closed = {}) {
    Presenters::shared().kDialog(std::move(dialog), std::move(closed));
  }
  static void presentInformationalDialog(InformationalDialog dialog,
                                         const InfoDialogSwitches& switches, Closed closed = {}) {
    Presenters::shared().presentInformationalDialog(std::move(dialog), switches, std::move(closed));
  }
  static platform::Result<DialogController> showProgressIndicator(const QString& content = {}) {
    return Presenters::shared().showProgressIndicator(content);
  }
};

}  // namespace app::core::dialogs
