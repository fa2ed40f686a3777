#pragma once
// The entry side of the bridge: a call arrives with a function id and its argument buffer, is
// decoded on the calling thread, and then runs on the worker pool, on the async runtime, or (the
// synchronous functions) at once.

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "native_core/bridge/abi.h"
#include "native_core/bridge/frame.h"

namespace native_core::bridge {

/// The functions of one bridged API by id.
class FunctionTable {
 public:
  explicit FunctionTable(std::vector<Function> functions);
  const Function* find(std::int32_t id) const;
  std::span<const Function> functions() const { return functions_; }

 private:
  std::vector<Function> functions_;
  std::unordered_map<std::int32_t, std::size_t> by_id_;
};

/// Decodes the call and queues it; its one reply goes to `port`. Takes over `buffer`. An id that
/// names no asynchronous function, like an argument buffer that does not fit, gets a Panic reply.
void dispatch_async(const FunctionTable& table, std::int32_t id, std::int64_t port,
                    std::uint8_t* buffer, std::int32_t capacity, std::int32_t length);

/// Runs a synchronous function on the calling thread and returns its reply. Takes over `buffer`.
SyncReply dispatch_sync(const FunctionTable& table, std::int32_t id, std::uint8_t* buffer,
                        std::int32_t capacity, std::int32_t length);

/// Frees the bytes of a synchronous reply; a length of 0 frees nothing.
void free_sync_reply(SyncReply reply);

}  // namespace native_core::bridge
