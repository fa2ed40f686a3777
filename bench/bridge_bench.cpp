// Round trips through the bridge as the UI makes them, beside the same work called directly:
// an empty asynchronous call, a synchronous call, and 1 MB of data there and back.

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "native_core/api/models/shared_records.h"
#include "native_core/bridge/dispatch.h"
#include "native_core/bridge/post.h"
#include "native_core/client/bridge_client.h"

namespace {

namespace client = native_core::client;
namespace bridge = native_core::bridge;
namespace wire = native_core::wire;
namespace data = common_kox::data;

constexpr std::int32_t kHasAccessibilityPermission = 57;
constexpr std::int32_t kRenderingWindowEncode = 72;
constexpr std::int32_t kStoredFilePath = 83;
constexpr std::size_t kMegabyte = 1 << 20;

client::BridgeClient& library() {
  static auto* opened = [] {
    setenv("ORVELXR_PLATFORM", "fake", 1);
    setenv("XDG_CONFIG_HOME", "/tmp", 1);
    auto c = client::BridgeClient::open(ORVELXR_NATIVE_CORE_LIBRARY);
    if (!c) std::abort();
    return c->release();
  }();
  return *opened;
}

data::RenderingWindow sample_window() {
  data::RenderingWindow w;
  w.id = 65537;
  w.name = "DP-1";
  w.friendly_name = "Office";
  w.width = 2560;
  w.height = 1440;
  w.scale_factor = 1.25;
  return w;
}

[[gnu::noinline]] bool direct_empty_call() { return true; }

void BM_AsyncEmptyCall(benchmark::State& state) {
  auto& c = library();
  client::ReceivePort port;
  for (auto _ : state) {
    c.dispatch(kHasAccessibilityPermission, c.args(), port);
    benchmark::DoNotOptimize(port.receive());
  }
}
BENCHMARK(BM_AsyncEmptyCall)->UseRealTime();

void BM_DirectEmptyCall(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(direct_empty_call());
}
BENCHMARK(BM_DirectEmptyCall);

void BM_SyncCall(benchmark::State& state) {
  auto& c = library();
  const data::RenderingWindow window = sample_window();
  for (auto _ : state) {
    client::Message reply = c.call_sync(kRenderingWindowEncode, std::move(c.args().add(window)));
    benchmark::DoNotOptimize(reply.bytes().data());
  }
}
BENCHMARK(BM_SyncCall);

void BM_DirectEncodeWindow(benchmark::State& state) {
  const data::RenderingWindow window = sample_window();
  for (auto _ : state) {
    benchmark::DoNotOptimize(native_core::api::models::rendering_window_encode_to_json(window));
  }
}
BENCHMARK(BM_DirectEncodeWindow);

// A 1 MB text in and a 1 MB path out: decoded (with its UTF-8 check), joined, encoded, posted.
void BM_Async1MBText(benchmark::State& state) {
  auto& c = library();
  client::ReceivePort port;
  const std::string name(kMegabyte, 'a');
  for (auto _ : state) {
    c.dispatch(kStoredFilePath, std::move(c.args().add(name)), port);
    benchmark::DoNotOptimize(port.receive());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2 * kMegabyte);
}
BENCHMARK(BM_Async1MBText)->UseRealTime();

// The frame alone: a 1 MB byte list echoed by an in-process function.
struct Inbox {
  std::mutex mutex;
  std::condition_variable cv;
  std::deque<std::pair<const BridgePostedMessage, bool>> messages;
};
Inbox inbox;

bool post(std::int64_t, const BridgePostedMessage* message) {
  {
    std::lock_guard lock(inbox.mutex);
    inbox.messages.emplace_back(*message, true);
  }
  inbox.cv.notify_one();
  return true;
}

BridgePostedMessage next_message() {
  std::unique_lock lock(inbox.mutex);
  inbox.cv.wait(lock, [] { return !inbox.messages.empty(); });
  BridgePostedMessage m = inbox.messages.front().first;
  inbox.messages.pop_front();
  return m;
}

void BM_AsyncEcho1MBBytes(benchmark::State& state) {
  static const bridge::FunctionTable table({bridge::bridged<bridge::Runs::Pool>(
      1, "echo", [](const std::vector<std::uint8_t>& bytes) { return bytes; })});
  bridge::register_post_function(&post);
  const std::vector<std::uint8_t> bytes(kMegabyte, 0x5A);
  for (auto _ : state) {
    wire::WireWriter w(wire::kNativeAllocator, 8);
    wire::encode(w, bytes);
    wire::OwnedBuffer args = w.take();
    const std::int32_t length = args.length();
    const std::int32_t capacity = args.capacity();
    bridge::dispatch_async(table, 1, 1, args.release(), capacity, length);
    BridgePostedMessage reply = next_message();
    wire::WireReader r(reply.data + 1, static_cast<std::size_t>(reply.length - 1),
                       reply.length - 1);
    std::vector<std::uint8_t> back;
    benchmark::DoNotOptimize(wire::decode(r, back));
    reply.finalizer(nullptr, reply.peer);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2 * kMegabyte);
}
BENCHMARK(BM_AsyncEcho1MBBytes)->UseRealTime();

void BM_DirectCopy1MBBytes(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes(kMegabyte, 0x5A);
  for (auto _ : state) {
    std::vector<std::uint8_t> there = bytes;
    std::vector<std::uint8_t> back = there;
    benchmark::DoNotOptimize(back.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2 * kMegabyte);
}
BENCHMARK(BM_DirectCopy1MBBytes);

}  // namespace

BENCHMARK_MAIN();
