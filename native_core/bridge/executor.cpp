#include "native_core/bridge/executor.h"

#include <algorithm>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>

#include "native_core/bridge/fair_rw_lock.h"

namespace native_core::bridge {
namespace {

unsigned logical_processors() { return std::max(1u, std::thread::hardware_concurrency()); }

// The threads run until the process ends; they are never joined.
void start_runtime_threads(boost::asio::io_context& context, unsigned count) {
  for (unsigned i = 0; i < count; ++i) {
    std::thread([&context] {
      mark_runtime_thread();
      auto work = boost::asio::make_work_guard(context);
      context.run();
    }).detach();
  }
}

}  // namespace

BridgeExecutor::BridgeExecutor()
    : pool_(logical_processors()), runtime_(static_cast<int>(logical_processors())) {
  start_runtime_threads(runtime_, logical_processors());
}

BridgeExecutor& BridgeExecutor::instance() {
  // Never destroyed: its threads may still be running when the process exits.
  static BridgeExecutor* executor = new BridgeExecutor();
  return *executor;
}

}  // namespace native_core::bridge
