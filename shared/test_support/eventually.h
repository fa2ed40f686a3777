#pragma once
// Waiting with a time limit for something another thread or process brings about.

#include <chrono>
#include <functional>

namespace test_support {

/// Polls `condition` every few milliseconds until it holds or `limit` has passed; returns its last
/// answer.
bool eventually(const std::function<bool()>& condition,
                std::chrono::milliseconds limit = std::chrono::seconds(5));

}  // namespace test_support
