#include "native_core/bridge/frame.h"

namespace native_core::bridge {

std::vector<LockEntry> lock_order(std::vector<LockEntry> entries) {
  std::stable_sort(entries.begin(), entries.end(),
                   [](const LockEntry& a, const LockEntry& b) { return a.stamp < b.stamp; });
  std::vector<LockEntry> order;
  for (const LockEntry& entry : entries) {
    if (!order.empty() && order.back().stamp == entry.stamp) {
      if (order.back().mode == LockMode::Exclusive || entry.mode == LockMode::Exclusive) {
        throw std::logic_error(
            "an object cannot be borrowed for writing and again in another argument");
      }
      continue;  // a second shared hold could wait behind a queued writer: take it once
    }
    order.push_back(entry);
  }
  return order;
}

wire::OwnedBuffer Job::run_blocking() {
  std::vector<LockEntry> taken;
  try {
    for (const LockEntry& entry : locks()) {
      entry.lock->lock_blocking(entry.mode);
      taken.push_back(entry);
    }
  } catch (...) {
    for (auto it = taken.rbegin(); it != taken.rend(); ++it) it->lock->unlock(it->mode);
    const std::string text = panic_text(std::current_exception());
    abandon();
    return panic_reply(text);
  }
  return run_holding(std::move(taken));
}

std::string panic_text(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return std::string(kPanicWithoutMessage);
  }
}

}  // namespace native_core::bridge
