#pragma once
// The short messages at the bottom of the window, one after another. A text already shown or
// waiting for its kind is not queued again; the message bar in QML shows `current`. A switch of
// the UI language closes them all: their texts are in the language they were raised in.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <optional>

namespace app::core::dialogs {

enum class MessageKind { Error, Success, Warning, BottomSheet };

/// "error", "success", "warning" or "bottomSheet".
QString kind_key(MessageKind kind);

/// The text as a message of `kind` shows it: error and warning texts over 400 characters are cut
/// to their first 400 and "...".
QString shown_text(MessageKind kind, const QString& text);

inline constexpr std::chrono::milliseconds kShortMessageDuration = std::chrono::seconds(4);

class MessageQueue : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The message queue belongs to UI")
  Q_PROPERTY(bool showing READ showing NOTIFY currentChanged)
  Q_PROPERTY(QString kind READ currentKind NOTIFY currentChanged)
  Q_PROPERTY(QString text READ currentText NOTIFY currentChanged)

 public:
  using Closed = std::function<void()>;

  explicit MessageQueue(QObject* parent = nullptr);

  /// Queues the message unless the same text of its kind is shown or waiting; `closed` runs
  /// when it has closed, or at once when it is not queued. False when it was a repeat.
  bool present(MessageKind kind, const QString& text, std::chrono::milliseconds duration,
               Closed closed = {});

  /// Whether `text` is the one recorded for `kind`.
  bool isCurrentMessageDisplayed(MessageKind kind, const QString& text) const;

  /// Kind key → the (uncut) text shown or waiting for that kind.
  const std::map<QString, QString>& currentlyDisplayedMessages() const { return displayed_; }
  /// How many messages wait behind the one shown.
  std::size_t waiting() const { return waiting_.size(); }

  bool showing() const { return current_.has_value(); }
  QString currentKind() const;
  QString currentText() const;

  /// Closes the message shown now (the user dismissed it); the next one follows.
  Q_INVOKABLE void dismiss();

 Q_SIGNALS:
  void currentChanged();

 private:
  struct Entry {
    MessageKind kind;
    QString text;  // as recorded, uncut
    std::chrono::milliseconds duration;
    Closed closed;
  };

  void show_next();
  /// Closes the shown and the waiting messages, their `closed` in queue order.
  void close_all();

  std::map<QString, QString> displayed_;
  std::deque<Entry> waiting_;
  std::optional<Entry> current_;
  QTimer timer_;
  QString language_;  // of the loaded text table
};

}  // namespace app::core::dialogs
