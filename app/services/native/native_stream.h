#pragma once
// A long-lived stream of native items (the glasses list after each USB change, the renderer's
// messages). Buffered from the start, so nothing is lost before someone listens; an error is
// delivered once and ends the stream. Fed and read on the UI's event loop only.

#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <variant>

#include "app/services/native/native_error.h"

namespace app::services::native {

template <class T>
class NativeStream {
 public:
  using OnItem = std::function<void(const T&)>;
  using OnError = std::function<void(const NativeError&)>;
  using OnDone = std::function<void()>;

  NativeStream() : state_(std::make_shared<State>()) {}

  /// Sets the one listener and hands it what is buffered, in order.
  void listen(OnItem on_item, OnError on_error = {}, OnDone on_done = {}) const {
    state_->on_item = std::move(on_item);
    state_->on_error = std::move(on_error);
    state_->on_done = std::move(on_done);
    state_->listening = true;
    while (!state_->pending.empty() && state_->listening) {
      Event event = std::move(state_->pending.front());
      state_->pending.pop_front();
      deliver(event);
    }
  }

  // The producer's side.
  void push(T item) const { offer(Event(std::in_place_index<0>, std::move(item))); }
  void fail(NativeError error) const { offer(Event(std::in_place_index<1>, std::move(error))); }
  void end() const { offer(Event(std::in_place_index<2>)); }

  bool ended() const { return state_->ended; }
  /// Keeps whatever feeds the stream (its receive port) alive until the stream ends.
  void keep_alive(std::shared_ptr<void> source) const { state_->source = std::move(source); }

 private:
  struct Done {};
  using Event = std::variant<T, NativeError, Done>;
  struct State {
    std::deque<Event> pending;
    OnItem on_item;
    OnError on_error;
    OnDone on_done;
    bool listening = false;
    bool ended = false;
    std::shared_ptr<void> source;
  };

  // Out of line: inlined into push(), GCC 12 takes the error alternative of the moved event for
  // uninitialised (a -Wmaybe-uninitialized false positive).
  [[gnu::noinline]] void offer(Event event) const {
    if (state_->ended) return;
    if (!state_->listening) {
      if (event.index() != 0) state_->ended = true;
      state_->pending.push_back(std::move(event));
      return;
    }
    deliver(event);
  }

  void deliver(const Event& event) const {
    auto state = state_;
    if (event.index() == 0) {
      if (state->on_item) state->on_item(std::get<0>(event));
      return;
    }
    state->ended = true;
    if (event.index() == 1 && state->on_error) state->on_error(std::get<1>(event));
    if (state->on_done) state->on_done();
    state->source.reset();
  }

  std::shared_ptr<State> state_;
};

}  // namespace app::services::native
