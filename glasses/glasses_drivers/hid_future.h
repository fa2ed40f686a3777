#pragma once
// The operation object of the HID layer and of every glasses-driver operation: an owned,
// type-erased computation that yields one value. HID calls run synchronously (a read blocks for
// at most its time-out), so every future is complete at its first poll and `wait` needs no
// executor; a future that is not is a programming error that ends the program.

#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

namespace glasses_drivers {

/// Logs `message` as critical, prints it on standard error and aborts.
[[noreturn]] void hid_future_fatal(std::string_view message);

inline constexpr std::string_view kWaitNotResolvedMessage =
    "HidFuture::wait called on a future that did not resolve on first poll (native "
    "hidapi_wrapper backends must never actually await pending work)";
inline constexpr std::string_view kPolledAfterValueMessage =
    "HidFuture polled again after it yielded its value";

/// One value of type T, computed when first polled.
template <class T>
class HidFuture {
 public:
  /// The type-erased step of a computation: the value, or none while it is not ready.
  class Computation {
   public:
    virtual ~Computation() = default;
    virtual std::optional<T> poll() = 0;
  };

  /// A future that already holds its value.
  static HidFuture ready(T value) {
    return HidFuture(std::make_unique<Once<Holder>>(Holder{std::move(value)}));
  }

  /// A future whose routine `fn` (returning T) runs, blocking as its HID calls do, at the first
  /// poll. Dropping the future unpolled runs nothing.
  template <class F>
  static HidFuture deferred(F&& fn) {
    return HidFuture(std::make_unique<Once<std::decay_t<F>>>(std::forward<F>(fn)));
  }

  /// A future stepped by `fn`, which returns std::optional<T> (none = not ready). Only for
  /// computations that can genuinely be pending; `wait` refuses them.
  template <class F>
  static HidFuture from_poll(F&& fn) {
    return HidFuture(std::make_unique<Stepped<std::decay_t<F>>>(std::forward<F>(fn)));
  }

  HidFuture(HidFuture&&) noexcept = default;
  HidFuture& operator=(HidFuture&&) noexcept = default;

  /// One step: the value, or none when not ready. Polling again after the value came out ends
  /// the program.
  std::optional<T> poll() {
    if (!computation_) hid_future_fatal(kPolledAfterValueMessage);
    auto value = computation_->poll();
    if (value) computation_.reset();
    return value;
  }

  /// Polls once and returns the value; a future that is not ready ends the program.
  T wait() && {
    auto value = poll();
    if (!value) hid_future_fatal(kWaitNotResolvedMessage);
    return std::move(*value);
  }

 private:
  explicit HidFuture(std::unique_ptr<Computation> c) : computation_(std::move(c)) {}

  struct Holder {
    T value;
    T operator()() { return std::move(value); }
  };

  // Runs its routine at the first poll; a second poll is a programming error.
  template <class F>
  class Once final : public Computation {
   public:
    explicit Once(F fn) : fn_(std::move(fn)) {}
    std::optional<T> poll() override {
      if (done_) hid_future_fatal(kPolledAfterValueMessage);
      done_ = true;
      return std::optional<T>(fn_());
    }

   private:
    F fn_;
    bool done_ = false;
  };

  template <class F>
  class Stepped final : public Computation {
   public:
    explicit Stepped(F fn) : fn_(std::move(fn)) {}
    std::optional<T> poll() override { return fn_(); }

   private:
    F fn_;
  };

  std::unique_ptr<Computation> computation_;
};

/// The already-complete future of `value`.
template <class T>
HidFuture<std::decay_t<T>> ready(T&& value) {
  return HidFuture<std::decay_t<T>>::ready(std::forward<T>(value));
}

/// The future of routine `fn`, run at the first poll.
template <class F>
auto deferred(F&& fn) {
  return HidFuture<std::invoke_result_t<F&>>::deferred(std::forward<F>(fn));
}

}  // namespace glasses_drivers
