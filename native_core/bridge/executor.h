#pragma once
// Where bridged calls run: the worker pool (one thread per logical processor, one first-in
// first-out queue) for ordinary calls, and the multi-threaded async runtime for the calls and
// service tasks that await. Both are made at first use and kept for the life of the process.

#include <boost/asio/io_context.hpp>

#include "native_core/bridge/worker_pool.h"

namespace native_core::bridge {

class BridgeExecutor {
 public:
  /// The process's executor; made by the first caller, the others wait for it.
  static BridgeExecutor& instance();

  WorkerPool& pool() { return pool_; }
  boost::asio::io_context& runtime() { return runtime_; }

 private:
  BridgeExecutor();

  WorkerPool pool_;
  boost::asio::io_context runtime_;
};

}  // namespace native_core::bridge
