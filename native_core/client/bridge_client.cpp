#include "native_core/client/bridge_client.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>

#include "shared/common_kox/spin_wait.h"

namespace native_core::client {

struct ReceivePort::State {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<Message> messages;
  std::atomic<std::size_t> count{0};  // of `messages`, for a look without the lock
  Handler handler;                    // set once, before the port is open
};

namespace {

// How long a waiting receive watches for the reply before it sleeps.
constexpr std::chrono::microseconds kReplyWatch{100};

// The open ports by number; the post function delivers only to these.
struct Ports {
  std::mutex mutex;
  std::unordered_map<std::int64_t, std::shared_ptr<ReceivePort::State>> open;
  std::atomic<std::int64_t> next{1};
};

Ports& ports() {
  static auto* registry = new Ports();
  return *registry;
}

const BridgeUiApiEntry kNoEntries[] = {{nullptr, nullptr}};

template <class F>
bool resolve(void* library, const char* name, F& out, std::string& missing) {
  out = reinterpret_cast<F>(dlsym(library, name));
  if (out == nullptr) missing += fmt::format("{}{}", missing.empty() ? "" : ", ", name);
  return out != nullptr;
}

constexpr const char* kOpaqueTypes[] = {"ArDisplaySetupState", "RiRididDisplaySetupManager",
                                        "GlassesService",      "ScapService",
                                        "SocketService",       "VigemService",
                                        "VirtualDisplay"};

}  // namespace

Message::Message(const std::uint8_t* data, std::int32_t length, std::function<void()> release)
    : data_(data), length_(length), release_(std::move(release)) {}

Message::Message(Message&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      length_(std::exchange(other.length_, 0)),
      release_(std::exchange(other.release_, nullptr)) {}

Message::~Message() {
  if (release_) release_();
}

tl::expected<ReplyAction, std::string> Message::action() const {
  if (length_ < 1) return tl::unexpected(std::string("empty reply"));
  const std::uint8_t b = data_[0];
  if (b > 3) return tl::unexpected(fmt::format("unknown reply action {}", b));
  return static_cast<ReplyAction>(b);
}

std::string Message::text() const {
  auto text = wire::from_bytes<std::string>(payload());
  return text ? *text : fmt::format("<undecodable text: {}>", text.error());
}

std::string Message::describe() const {
  auto kind = action();
  if (!kind) return kind.error();
  switch (*kind) {
    case ReplyAction::Success:
      return "Success";
    case ReplyAction::Error:
      return "Error: " + text();
    case ReplyAction::CloseStream:
      return "CloseStream";
    case ReplyAction::Panic:
      return "Panic: " + text();
  }
  return "";
}

ReceivePort::ReceivePort() : ReceivePort(Handler()) {}

ReceivePort::ReceivePort(Handler handler)
    : number_(ports().next.fetch_add(1)), state_(std::make_shared<State>()) {
  state_->handler = std::move(handler);
  std::lock_guard lock(ports().mutex);
  ports().open.emplace(number_, state_);
}

ReceivePort::~ReceivePort() {
  std::lock_guard lock(ports().mutex);
  ports().open.erase(number_);
}

std::optional<Message> ReceivePort::receive(std::chrono::milliseconds timeout) {
  // Most replies come within microseconds: watching for one a while first spares this thread
  // the sleep and the wake-up.
  (void)common_kox::spin_until([&] { return state_->count.load() > 0; },
                               std::min<std::chrono::nanoseconds>(kReplyWatch, timeout));
  std::unique_lock lock(state_->mutex);
  if (!state_->ready.wait_for(lock, timeout, [&] { return !state_->messages.empty(); })) {
    return std::nullopt;
  }
  Message message = std::move(state_->messages.front());
  state_->messages.pop_front();
  state_->count.fetch_sub(1);
  return message;
}

bool post_to_port(std::int64_t port, const BridgePostedMessage* message) {
  std::shared_ptr<ReceivePort::State> state;
  {
    std::lock_guard lock(ports().mutex);
    auto it = ports().open.find(port);
    if (it == ports().open.end()) return false;
    state = it->second;
  }
  const BridgeFinalizer finalizer = message->finalizer;
  void* peer = message->peer;
  Message taken(message->data, message->length, [finalizer, peer] {
    if (finalizer != nullptr) finalizer(nullptr, peer);
  });
  if (state->handler) {
    // Outside every lock: the handler may drop its own port.
    state->handler(std::move(taken));
    return true;
  }
  {
    std::lock_guard lock(state->mutex);
    state->messages.push_back(std::move(taken));
    state->count.fetch_add(1);
  }
  state->ready.notify_all();
  return true;
}

CallArgs::CallArgs(const BridgeExports& exports)
    : writer_(wire::BufferAllocator{exports.buffer_resize, exports.buffer_free}, 8) {}

tl::expected<std::unique_ptr<BridgeClient>, std::string> BridgeClient::open(
    const std::string& path, std::int32_t expected_hash) {
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return tl::unexpected(fmt::format("cannot load {}: {}", path, dlerror()));
  std::unique_ptr<BridgeClient> client(new BridgeClient());
  client->library_ = library;
  BridgeExports& e = client->exports_;
  std::string missing;
  resolve(library, "bridge_content_hash", e.content_hash, missing);
  if (e.content_hash == nullptr) return tl::unexpected(fmt::format("{} has no bridge", path));
  // No other export is touched before the two sides are known to agree.
  if (e.content_hash() != expected_hash) {
    return tl::unexpected(fmt::format(
        "the bridge of {} is out of step with this client: content hash {} instead of {}", path,
        e.content_hash(), expected_hash));
  }
  resolve(library, "bridge_register_post_function", e.register_post_function, missing);
  resolve(library, "bridge_init_ui_api", e.init_ui_api, missing);
  resolve(library, "bridge_create_shutdown_callback", e.create_shutdown_callback, missing);
  resolve(library, "bridge_buffer_new", e.buffer_new, missing);
  resolve(library, "bridge_buffer_resize", e.buffer_resize, missing);
  resolve(library, "bridge_buffer_free", e.buffer_free, missing);
  resolve(library, "bridge_dispatch_async", e.dispatch_async, missing);
  resolve(library, "bridge_dispatch_sync", e.dispatch_sync, missing);
  resolve(library, "bridge_free_sync_result", e.free_sync_result, missing);
  resolve(library, "bridge_free_reply_buffer", e.free_reply_buffer, missing);
  resolve(library, "bridge_deliver_callback_output", e.deliver_callback_output, missing);
  for (const char* type : kOpaqueTypes) {
    resolve(library, fmt::format("handle_retain_{}", type).c_str(), e.retain[type], missing);
    resolve(library, fmt::format("handle_release_{}", type).c_str(), e.release[type], missing);
  }
  if (!missing.empty()) return tl::unexpected(fmt::format("{} lacks {}", path, missing));

  e.register_post_function(&post_to_port);
  client->ui_api_ = BridgeUiApi{ORVELXR_BRIDGE_UI_API_MAJOR, 0, kNoEntries};
  if (e.init_ui_api(&client->ui_api_) != 0) {
    return tl::unexpected(fmt::format("{} refused the UI table", path));
  }
  client->shutdown_ = e.create_shutdown_callback();
  return client;
}

BridgeClient::~BridgeClient() {
  shut_down();
  // The library stays loaded: its worker threads run until the process ends.
}

void BridgeClient::dispatch(std::int32_t id, CallArgs args, const ReceivePort& port) const {
  wire::OwnedBuffer buffer = args.take();
  const std::int32_t length = buffer.length();
  const std::int32_t capacity = buffer.capacity();
  exports_.dispatch_async(id, port.number(), buffer.release(), capacity, length);
}

tl::expected<Message, std::string> BridgeClient::call(std::int32_t id, CallArgs args,
                                                      std::chrono::milliseconds timeout) const {
  ReceivePort port;
  dispatch(id, std::move(args), port);
  auto reply = port.receive(timeout);
  if (!reply) return tl::unexpected(fmt::format("no reply to call {} in time", id));
  return std::move(*reply);
}

Message BridgeClient::call_sync(std::int32_t id, CallArgs args) const {
  wire::OwnedBuffer buffer = args.take();
  const std::int32_t length = buffer.length();
  const std::int32_t capacity = buffer.capacity();
  const SyncReply reply = exports_.dispatch_sync(id, buffer.release(), capacity, length);
  auto free_result = exports_.free_sync_result;
  return Message(reply.data, reply.length, [free_result, reply] { free_result(reply); });
}

void BridgeClient::retain(std::string_view type, std::uint64_t handle) const {
  if (auto it = exports_.retain.find(type); it != exports_.retain.end()) it->second(handle);
}

void BridgeClient::release(std::string_view type, std::uint64_t handle) const {
  if (auto it = exports_.release.find(type); it != exports_.release.end()) it->second(handle);
}

void BridgeClient::shut_down() {
  if (auto shutdown = std::exchange(shutdown_, nullptr)) shutdown();
}

}  // namespace native_core::client
