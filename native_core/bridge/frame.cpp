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
