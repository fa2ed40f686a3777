#pragma once
// One modal dialog on the window's dialog layer, and the controller that closes it at most once.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace app::core::dialogs {

class DialogRoute;

/// One action control of a dialog: its label and what a press does. The action closes the
/// dialog itself when it should close.
struct DialogAction {
  QString label;
  std::function<void(DialogRoute&)> run;
};

/// An action control for a dialog; on this platform a text button.
DialogAction adaptiveAction(const QString& label, std::function<void(DialogRoute&)> action);

class DialogRoute : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Dialogs are opened through UI")
  Q_PROPERTY(QString kind READ kind CONSTANT)
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString message READ message CONSTANT)
  Q_PROPERTY(QString content READ content CONSTANT)
  Q_PROPERTY(QStringList actionLabels READ actionLabels CONSTANT)
  Q_PROPERTY(bool dismissible READ dismissible CONSTANT)
  Q_PROPERTY(bool active READ active NOTIFY closed)

 public:
  enum class Kind { Alert, Progress };

  DialogRoute(Kind kind, QString title, QString message, std::vector<DialogAction> actions,
              bool dismissible, QString content = {}, QObject* parent = nullptr);

  QString kind() const;
  QString title() const { return title_; }
  QString message() const { return message_; }
  /// Plain text shown below the progress indicator.
  QString content() const { return content_; }
  QStringList actionLabels() const;
  /// Whether a click outside closes it.
  bool dismissible() const { return dismissible_; }
  bool active() const { return active_; }

  /// Runs the action control at `index`.
  Q_INVOKABLE void trigger(int index);
  /// A click outside: closes a dismissible dialog without a result.
  Q_INVOKABLE void dismiss();
  /// Closes the dialog with `result`; nothing when it is closed already.
  Q_INVOKABLE void close(const QVariant& result = {});

 Q_SIGNALS:
  /// Once, when the dialog closes by any means.
  void closed(const QVariant& result);

 private:
  Kind kind_;
  QString title_;
  QString message_;
  QString content_;
  std::vector<DialogAction> actions_;
  bool dismissible_;
  bool active_ = true;
};

/// The handle of a shown dialog. Its completion comes once: with the dialog's result when the
/// dialog closes by any means, or with none when `close` removed it.
class DialogController {
 public:
  using Completion = std::function<void(const std::optional<QVariant>& result)>;

  DialogController() = default;
  /// Keeps `route` and completes with its result when it closes.
  explicit DialogController(DialogRoute* route);

  /// Whether the dialog is no longer shown.
  bool isClosed() const;
  /// Removes the dialog and completes with none; harmless when closed already.
  void close();
  /// Runs `completion` when the controller completes, or now when it has.
  void onComplete(Completion completion) const;
  bool isCompleted() const { return state_ && state_->completed; }
  /// The result the controller completed with; none before it completes or after `close`.
  std::optional<QVariant> result() const;

 private:
  struct State {
    bool completed = false;
    std::optional<QVariant> result;
    std::vector<Completion> waiting;
    void complete(std::optional<QVariant> value);
  };
  QPointer<DialogRoute> route_;
  std::shared_ptr<State> state_;
};

}  // namespace app::core::dialogs
