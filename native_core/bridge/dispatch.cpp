#include "native_core/bridge/dispatch.h"

#include <fmt/format.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "native_core/bridge/executor.h"
#include "native_core/bridge/log.h"
#include "native_core/bridge/post.h"
#include "shared/common_kox/logging/logging.h"

namespace native_core::bridge {
namespace {

// Owns the argument buffer from the moment a dispatcher is entered.
class CallBuffer {
 public:
  CallBuffer(std::uint8_t* data, std::int32_t capacity)
      : data_(data), capacity_(data == nullptr || capacity < 0 ? 0 : capacity) {}
  CallBuffer(const CallBuffer&) = delete;
  CallBuffer& operator=(const CallBuffer&) = delete;
  ~CallBuffer() { free(); }
  void free() {
    wire::buffer_free(data_, capacity_);
    data_ = nullptr;
    capacity_ = 0;
  }
  wire::WireReader reader(std::int32_t length) const {
    return wire::WireReader(data_, static_cast<std::size_t>(capacity_), length);
  }

 private:
  std::uint8_t* data_;
  std::int32_t capacity_;
};

// Decodes the call; on a failure `reply` holds the Panic reply.
std::unique_ptr<Job> prepare(const Function& function, CallBuffer& buffer, std::int32_t length,
                             wire::OwnedBuffer& reply) {
  std::unique_ptr<Job> job;
  try {
    wire::WireReader reader = buffer.reader(length);
    job = function.prepare(reader);
    if (!job) {
      dispatch_log()->debug("{}: arguments do not decode: {}", function.name, reader.failure());
      reply = panic_reply(reader.failure());
    }
  } catch (...) {
    reply = panic_reply(panic_text(std::current_exception()));
  }
  buffer.free();
  return job;
}

// Takes the call's locks one after another without holding a worker while one is busy: each
// grant continues from the thread that released the lock, and the body then goes to the pool.
// So calls queued behind a long exclusive call on one object never starve the pool.
void lock_then_run(WorkerPool& pool, std::shared_ptr<Job> job, std::int64_t port,
                   std::vector<LockEntry> order, std::size_t next) {
  if (next == order.size()) {
    pool.post([job = std::move(job), port, order = std::move(order)]() mutable {
      wire::OwnedBuffer reply = job->run_holding(std::move(order));
      job.reset();
      post_result_to_ui(std::move(reply), port);
    });
    return;
  }
  const LockEntry entry = order[next];
  entry.lock->lock_then(entry.mode, [&pool, job, port, order, next]() mutable {
    lock_then_run(pool, std::move(job), port, std::move(order), next + 1);
  });
}

Awaitable<void> run_on_runtime(std::unique_ptr<Job> job, std::int64_t port) {
  wire::OwnedBuffer reply = co_await job->run_async();
  job.reset();  // what the arguments still held (a stream sink) goes before the reply
  post_result_to_ui(std::move(reply), port);
}

}  // namespace

FunctionTable::FunctionTable(std::vector<Function> functions) : functions_(std::move(functions)) {
  for (std::size_t i = 0; i < functions_.size(); ++i) by_id_.emplace(functions_[i].id, i);
}

const Function* FunctionTable::find(std::int32_t id) const {
  auto it = by_id_.find(id);
  return it == by_id_.end() ? nullptr : &functions_[it->second];
}

void dispatch_async(const FunctionTable& table, std::int32_t id, std::int64_t port,
                    std::uint8_t* buffer, std::int32_t capacity, std::int32_t length) {
  CallBuffer call(buffer, capacity);
  const Function* function = table.find(id);
  if (function == nullptr || function->runs == Runs::Caller) {
    call.free();
    dispatch_log()->error("No asynchronous bridged function has the id {}", id);
    post_result_to_ui(
        panic_reply(fmt::format("no asynchronous bridged function has the id {}", id)), port);
    return;
  }
  BridgeExecutor& executor = BridgeExecutor::instance();
  wire::OwnedBuffer failure;
  std::unique_ptr<Job> job = prepare(*function, call, length, failure);
  if (!job) {
    post_result_to_ui(std::move(failure), port);
    return;
  }
  if (function->runs == Runs::Runtime) {
    boost::asio::co_spawn(executor.runtime(), run_on_runtime(std::move(job), port),
                          boost::asio::detached);
    return;
  }
  std::vector<LockEntry> order;
  try {
    order = job->locks();
  } catch (...) {
    const std::string text = panic_text(std::current_exception());
    job->abandon();
    post_result_to_ui(panic_reply(text), port);
    return;
  }
  lock_then_run(executor.pool(), std::shared_ptr<Job>(std::move(job)), port, std::move(order), 0);
}

SyncReply dispatch_sync(const FunctionTable& table, std::int32_t id, std::uint8_t* buffer,
                        std::int32_t capacity, std::int32_t length) {
  CallBuffer call(buffer, capacity);
  const Function* function = table.find(id);
  wire::OwnedBuffer reply;
  if (function == nullptr || function->runs != Runs::Caller) {
    dispatch_log()->error("No synchronous bridged function has the id {}", id);
    reply = panic_reply(fmt::format("no synchronous bridged function has the id {}", id));
  } else if (std::unique_ptr<Job> job = prepare(*function, call, length, reply)) {
    reply = job->run_blocking();
  }
  reply.shrink_to_fit();
  const std::int32_t size = reply.length();
  return SyncReply{reply.release(), size};
}

void free_sync_reply(SyncReply reply) {
  if (reply.length > 0) wire::buffer_free(reply.data, reply.length);
}

}  // namespace native_core::bridge
