#include "app/core/launch_links.h"

#include "app/core/locator.h"

namespace app::core {
namespace {

// A flood of launches before the app is up keeps only this many.
constexpr std::size_t kMaxWaiting = 16;

}  // namespace

LaunchLinks& LaunchLinks::shared() {
  return Locator::instance().get_or_add<LaunchLinks>(
      QStringLiteral("LaunchLinks"), [] { return std::make_unique<LaunchLinks>(); });
}

void LaunchLinks::forward(const QStringList& arguments) {
  if (receiver_) {
    receiver_(arguments);
  } else if (waiting_.size() < kMaxWaiting) {
    waiting_.push_back(arguments);
  }
}

void LaunchLinks::set_receiver(Receiver receiver) {
  receiver_ = std::move(receiver);
  if (!receiver_) return;
  auto waiting = std::move(waiting_);
  waiting_.clear();
  for (const auto& arguments : waiting) receiver_(arguments);
}

}  // namespace app::core
