#include "app/core/dialogs/message_queue.h"

#include "app/core/dialogs/log.h"
#include "app/core/l10n/s.h"

namespace app::core::dialogs {
namespace {

constexpr qsizetype kMaxShownLength = 400;

}  // namespace

QString kind_key(MessageKind kind) {
  switch (kind) {
    case MessageKind::Error:
      return QStringLiteral("error");
    case MessageKind::Success:
      return QStringLiteral("success");
    case MessageKind::Warning:
      return QStringLiteral("warning");
    case MessageKind::BottomSheet:
      return QStringLiteral("bottomSheet");
  }
  return {};
}

QString shown_text(MessageKind kind, const QString& text) {
  const bool cut = kind == MessageKind::Error || kind == MessageKind::Warning;
  if (!cut || text.size() <= kMaxShownLength) return text;
  return text.left(kMaxShownLength) + QStringLiteral("...");
}

MessageQueue::MessageQueue(QObject* parent)
    : QObject(parent), language_(l10n::S::instance().locale().name()) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &MessageQueue::dismiss);
  connect(&l10n::S::instance(), &l10n::S::currentChanged, this, [this] {
    const QString language = l10n::S::instance().locale().name();
    if (language == language_) return;
    language_ = language;
    close_all();
  });
}

bool MessageQueue::present(MessageKind kind, const QString& text,
                           std::chrono::milliseconds duration, Closed closed) {
  const QString key = kind_key(kind);
  if (isCurrentMessageDisplayed(kind, text)) {
    log()->info(QStringLiteral("Already displaying (") + key + QStringLiteral("): ") + text);
    if (closed) closed();
    return false;
  }
  displayed_[key] = text;
  waiting_.push_back({kind, text, duration, std::move(closed)});
  if (!current_) show_next();
  return true;
}

bool MessageQueue::isCurrentMessageDisplayed(MessageKind kind, const QString& text) const {
  const auto it = displayed_.find(kind_key(kind));
  return it != displayed_.end() && it->second == text;
}

QString MessageQueue::currentKind() const {
  return current_ ? kind_key(current_->kind) : QString();
}

QString MessageQueue::currentText() const {
  return current_ ? shown_text(current_->kind, current_->text) : QString();
}

void MessageQueue::dismiss() {
  if (!current_) return;
  timer_.stop();
  Entry done = std::move(*current_);
  current_.reset();
  // A newer text of the same kind keeps its marker.
  const auto it = displayed_.find(kind_key(done.kind));
  if (it != displayed_.end() && it->second == done.text) displayed_.erase(it);
  show_next();
  if (done.closed) done.closed();
}

void MessageQueue::close_all() {
  if (!current_ && waiting_.empty()) return;
  timer_.stop();
  std::deque<Entry> done = std::move(waiting_);
  waiting_.clear();
  if (current_) done.push_front(std::move(*current_));
  current_.reset();
  displayed_.clear();
  Q_EMIT currentChanged();
  for (Entry& entry : done) {
    if (entry.closed) entry.closed();
  }
}

void MessageQueue::show_next() {
  if (!waiting_.empty()) {
    current_ = std::move(waiting_.front());
    waiting_.pop_front();
    timer_.start(current_->duration);
  }
  Q_EMIT currentChanged();
}

}  // namespace app::core::dialogs
