#pragma once
// Awaiting a signal of an object that may go before the signal comes. QCoro's signal await never
// resumes once its object is deleted, which leaves the awaiting coroutine, and all it holds,
// suspended for good. This await resumes then too, from inside the object's destruction, so what
// runs after it must check what may have gone with the object.

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <coroutine>

#include <QCoro/QCoroTask>

namespace app::core {

template <class T, class Signal>
class SignalOrGone {
 public:
  SignalOrGone(T* object, Signal signal) : object_(object), signal_(signal) {}

  bool await_ready() const noexcept { return object_.isNull(); }
  void await_suspend(std::coroutine_handle<> waiting) {
    T* object = object_.data();
    fired_ = QObject::connect(object, signal_, object, [this, waiting] {
      QObject::disconnect(fired_);
      QObject::disconnect(gone_);
      came_ = true;
      waiting.resume();
    });
    gone_ = QObject::connect(object, &QObject::destroyed, [waiting] { waiting.resume(); });
  }
  /// Whether the signal came; false when the object went first.
  bool await_resume() const noexcept { return came_; }

 private:
  QPointer<T> object_;
  Signal signal_;
  QMetaObject::Connection fired_;
  QMetaObject::Connection gone_;
  bool came_ = false;
};

/// `co_await signal_or_gone(reply, &QNetworkReply::finished)`: true once the signal came, false
/// when the object went (or was already gone) without it.
template <class T, class Signal>
SignalOrGone<T, Signal> signal_or_gone(T* object, Signal signal) {
  return {object, signal};
}

/// Waits `wait` on a timer owned by `owner`: true when the time is up, false when `owner` went
/// first (the timer goes with it, which ends the wait at once).
inline QCoro::Task<bool> wait_or_gone(QObject* owner, std::chrono::milliseconds wait) {
  auto* timer = new QTimer(owner);
  timer->setSingleShot(true);
  timer->start(wait);
  if (!co_await signal_or_gone(timer, &QTimer::timeout)) co_return false;
  timer->deleteLater();
  co_return true;
}

}  // namespace app::core
