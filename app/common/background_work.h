#pragma once
// Runs slow file work (scans, copies, archive unpacking, hashing) on Qt's thread pool and
// hands its result back as a future that a coroutine on the UI thread awaits.

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <memory>
#include <type_traits>
#include <utility>

namespace app::common {

template <class F>
QFuture<std::invoke_result_t<F>> in_background(F work) {
  using R = std::invoke_result_t<F>;
  auto promise = std::make_shared<QPromise<R>>();
  QFuture<R> future = promise->future();
  promise->start();
  QThreadPool::globalInstance()->start([promise, work = std::move(work)]() mutable {
    promise->addResult(work());
    promise->finish();
  });
  return future;
}

}  // namespace app::common
