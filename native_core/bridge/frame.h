#pragma once
// The frame every bridged call runs in: the call's arguments decoded on the calling thread, then
// on its execution context the handle arguments locked (in creation-stamp order), the operation
// run, the locks released and the handles' counts given back, and the outcome framed as the one
// reply. A table entry is made with `bridged<Runs::...>(id, name, operation)`; the operation's
// parameters say what is decoded, its return type how the outcome is framed.

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <tl/expected.hpp>

#include "native_core/bridge/handles.h"
#include "native_core/bridge/reply.h"
#include "native_core/bridge/stream_sink.h"
#include "native_core/wire/codec.h"
#include "platform/error.h"

namespace native_core::bridge {

template <class T>
using Awaitable = boost::asio::awaitable<T>;

/// Where a call's body runs.
enum class Runs { Pool, Runtime, Caller };

/// The outcome of an operation that fails with an error (an `Error` reply of its text).
template <class T>
using Fallible = platform::Result<T>;

/// A handle argument: the object, held for the call, locked in mode `M` while the operation
/// runs. The count that came with it is given back when the call ends.
template <class T, LockMode M>
class HandleArg {
 public:
  static constexpr LockMode mode = M;

  HandleArg() = default;
  HandleArg(std::uint64_t id, std::shared_ptr<OpaqueObject<T>> object)
      : id_(id), object_(std::move(object)) {}
  HandleArg(HandleArg&& other) noexcept : id_(other.id_), object_(std::move(other.object_)) {}
  HandleArg& operator=(HandleArg&& other) noexcept {
    give_back();
    id_ = other.id_;
    object_ = std::move(other.object_);
    return *this;
  }
  ~HandleArg() { give_back(); }

  std::uint64_t id() const { return id_; }
  OpaqueObject<T>& object() const { return *object_; }
  /// The service; shared calls see it read-only (a service that changes state there guards that
  /// state itself).
  std::conditional_t<M == LockMode::Shared, const T&, T&> operator*() const {
    return object_->value;
  }
  auto* operator->() const { return &**this; }

  void give_back() {
    if (object_) {
      object_.reset();
      HandleTable<T>::global().release(id_);
    }
  }

 private:
  std::uint64_t id_ = 0;
  std::shared_ptr<OpaqueObject<T>> object_;
};

template <class T>
using Shared = HandleArg<T, LockMode::Shared>;
template <class T>
using Exclusive = HandleArg<T, LockMode::Exclusive>;

/// A stream-sink argument: decoded from the text of the UI's port number.
template <class Item>
using Sink = UiStreamSink<Item>;

// ---- decoding one argument ----

template <class A>
struct Arg {
  static bool decode(wire::WireReader& r, A& out) { return wire::decode(r, out); }
};

template <class T, LockMode M>
struct Arg<HandleArg<T, M>> {
  static bool decode(wire::WireReader& r, HandleArg<T, M>& out) {
    std::uint64_t id = 0;
    if (!r.read_fixed(id)) return false;
    auto object = HandleTable<T>::global().lookup(id);
    if (!object)
      return r.fail(fmt::format("no live {} has the handle {}", opaque_type_name<T>, id));
    out = HandleArg<T, M>(id, std::move(object));
    return true;
  }
};

template <class Item>
struct Arg<UiStreamSink<Item>> {
  static bool decode(wire::WireReader& r, UiStreamSink<Item>& out) {
    std::string text;
    if (!r.read_string(text)) return false;
    std::int64_t port = 0;
    std::string error;
    if (!parse_port(text, port, error)) {
      return r.fail(fmt::format("invalid stream port `{}`: {}", text, error));
    }
    out = UiStreamSink<Item>(port);
    return true;
  }
};

// ---- locks ----

struct LockEntry {
  std::uint64_t stamp;
  std::size_t position;
  LockMode mode;
  FairRwLock* lock;
};

/// The locks of a call in the order they are taken. The same object twice is locked once when
/// both uses are shared, and refused when either is exclusive.
std::vector<LockEntry> lock_order(std::vector<LockEntry> entries);

/// Releases what it holds when dropped, so a failing call never leaves a lock taken.
class HeldLocks {
 public:
  HeldLocks() = default;
  HeldLocks(const HeldLocks&) = delete;
  HeldLocks& operator=(const HeldLocks&) = delete;
  ~HeldLocks() { release(); }
  void add(const LockEntry& entry) { held_.push_back(entry); }
  void release() {
    for (auto it = held_.rbegin(); it != held_.rend(); ++it) it->lock->unlock(it->mode);
    held_.clear();
  }

 private:
  std::vector<LockEntry> held_;
};

// ---- framing the outcome ----

// A failure is an Error reply of its text: a bare text, or an error with a kind, whose kind
// stays on this side.
template <class T>
struct is_fallible : std::false_type {};
template <class T>
struct is_fallible<tl::expected<T, std::string>> : std::true_type {};
template <class T>
struct is_fallible<tl::expected<T, platform::Error>> : std::true_type {};

inline std::string_view error_text(const std::string& text) { return text; }
inline std::string_view error_text(const platform::Error& error) { return error.text; }

template <class R>
wire::OwnedBuffer success(R&& value) {
  auto w = reply_writer(ReplyAction::Success);
  wire::encode(w, value);
  return w.take();
}

template <class R>
wire::OwnedBuffer frame_outcome(R&& outcome) {
  using V = std::remove_cvref_t<R>;
  if constexpr (is_fallible<V>::value) {
    if (!outcome) return error_reply(error_text(outcome.error()));
    if constexpr (std::is_void_v<typename V::value_type>) {
      return success_unit();
    } else {
      return success(*outcome);
    }
  } else {
    return success(outcome);
  }
}

/// The text of a panic: the exception's message, or the placeholder.
std::string panic_text(std::exception_ptr error);

/// A decoded call, ready for its execution context. Each run produces the reply with every
/// lock released and every handle count given back.
class Job {
 public:
  virtual ~Job() = default;
  /// The locks to take, in order; throws when one object is passed twice with an exclusive use.
  virtual std::vector<LockEntry> locks() = 0;
  /// Runs the operation once `held` (the result of `locks()`) are all taken, then releases them.
  virtual wire::OwnedBuffer run_holding(std::vector<LockEntry> held) = 0;
  /// Drops the arguments (giving back their handles) of a call that will not run.
  virtual void abandon() = 0;
  /// Takes the locks by blocking the calling thread, then runs.
  wire::OwnedBuffer run_blocking();
  /// Takes the locks by suspending, then runs; for the functions that await.
  virtual Awaitable<wire::OwnedBuffer> run_async() = 0;
};

/// One bridged function of a table.
struct Function {
  std::int32_t id;
  std::string_view name;
  Runs runs;
  /// Decodes the arguments and checks the end; null (the failure in the reader) when they do
  /// not fit the function.
  std::function<std::unique_ptr<Job>(wire::WireReader&)> prepare;
};

namespace detail {

template <class T>
struct awaited {
  using type = T;
  static constexpr bool is_awaitable = false;
};
template <class T>
struct awaited<boost::asio::awaitable<T>> {
  using type = T;
  static constexpr bool is_awaitable = true;
};

template <class F>
struct signature : signature<decltype(&F::operator())> {};
template <class C, class R, class... A>
struct signature<R (C::*)(A...) const> {
  using result = R;
  using args = std::tuple<std::decay_t<A>...>;
};
template <class R, class... A>
struct signature<R (*)(A...)> {
  using result = R;
  using args = std::tuple<std::decay_t<A>...>;
};

template <class A>
struct is_handle : std::false_type {};
template <class T, LockMode M>
struct is_handle<HandleArg<T, M>> : std::true_type {};

template <class Op, class Args>
class CallJob final : public Job {
 public:
  CallJob(Op op, Args args) : op_(std::move(op)), args_(std::move(args)) {}

  std::vector<LockEntry> locks() override { return lock_order(lock_entries()); }
  void abandon() override { args_.reset(); }

  wire::OwnedBuffer run_holding(std::vector<LockEntry> taken) override {
    wire::OwnedBuffer reply;
    std::exception_ptr panic;
    {
      HeldLocks held;
      for (const auto& entry : taken) held.add(entry);
      try {
        if constexpr (Async::is_awaitable) {
          throw std::logic_error("a runtime function was given to a blocking thread");
        } else if constexpr (std::is_void_v<Result>) {
          invoke();
          reply = success_unit();
        } else {
          reply = frame_outcome(invoke());
        }
      } catch (...) {
        panic = std::current_exception();
      }
    }
    args_.reset();
    return panic ? panic_reply(panic_text(panic)) : std::move(reply);
  }

  Awaitable<wire::OwnedBuffer> run_async() override {
    wire::OwnedBuffer reply;
    std::exception_ptr panic;
    {
      HeldLocks held;
      try {
        for (const auto& entry : lock_order(lock_entries())) {
          co_await entry.lock->async_lock(entry.mode, boost::asio::use_awaitable);
          held.add(entry);
        }
        if constexpr (!Async::is_awaitable) {
          throw std::logic_error("a pool function was given to the async runtime");
        } else if constexpr (std::is_void_v<Result>) {
          co_await invoke();
          reply = success_unit();
        } else {
          reply = frame_outcome(co_await invoke());
        }
      } catch (...) {
        panic = std::current_exception();
      }
    }
    args_.reset();
    co_return panic ? panic_reply(panic_text(panic)) : std::move(reply);
  }

 private:
  using Async = awaited<typename signature<Op>::result>;
  using Result = typename Async::type;

  decltype(auto) invoke() {
    return std::apply([this](auto&... a) -> decltype(auto) { return op_(a...); }, *args_);
  }

  std::vector<LockEntry> lock_entries() {
    std::vector<LockEntry> entries;
    std::size_t position = 0;
    std::apply(
        [&](auto&... a) {
          [[maybe_unused]] auto one = [&](auto& arg) {
            using A = std::decay_t<decltype(arg)>;
            if constexpr (is_handle<A>::value) {
              entries.push_back({arg.object().stamp, position, A::mode, &arg.object().lock});
            }
            ++position;
          };
          (one(a), ...);
        },
        *args_);
    return entries;
  }

  Op op_;
  std::optional<Args> args_;
};

template <class Args>
bool decode_args(wire::WireReader& r, Args& args) {
  const bool ok = std::apply(
      [&](auto&... a) { return (Arg<std::decay_t<decltype(a)>>::decode(r, a) && ...); }, args);
  return ok && r.finish();
}

}  // namespace detail

/// A table entry: `operation`'s parameters are decoded in order (`Shared<T>`/`Exclusive<T>` for
/// handles, `Sink<Item>` for stream sinks, any wire type otherwise); a runtime operation returns
/// an `Awaitable`.
template <Runs R, class Op>
Function bridged(std::int32_t id, std::string_view name, Op operation) {
  using Args = typename detail::signature<Op>::args;
  static_assert(
      R == Runs::Runtime || !detail::awaited<typename detail::signature<Op>::result>::is_awaitable,
      "only runtime functions await");
  return Function{id, name, R, [operation](wire::WireReader& r) -> std::unique_ptr<Job> {
                    Args args{};
                    if (!detail::decode_args(r, args)) return nullptr;
                    return std::make_unique<detail::CallJob<Op, Args>>(operation, std::move(args));
                  }};
}

}  // namespace native_core::bridge
