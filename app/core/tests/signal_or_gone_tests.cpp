// Awaiting a signal of an object that may go first: the waiting coroutine ends either way.
#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <QObject>

#include <memory>
#include <optional>

#include "app/core/signal_or_gone.h"

namespace app::core {
namespace {

QCoro::Task<void> wait_for_rename(QObject* object, std::optional<bool>& came) {
  came = co_await signal_or_gone(object, &QObject::objectNameChanged);
}

TEST(SignalOrGone, resumes_with_the_signal_or_with_the_objects_end) {
  std::optional<bool> came;
  auto object = std::make_unique<QObject>();
  (void)wait_for_rename(object.get(), came);
  EXPECT_FALSE(came.has_value());
  object->setObjectName("renamed");
  EXPECT_EQ(came, true);
  // Once resumed it no longer listens.
  came.reset();
  object->setObjectName("again");
  EXPECT_FALSE(came.has_value());

  (void)wait_for_rename(object.get(), came);
  object.reset();
  EXPECT_EQ(came, false);

  came.reset();
  (void)wait_for_rename(nullptr, came);
  EXPECT_EQ(came, false);
}

}  // namespace
}  // namespace app::core
