#pragma once
// One-shot triggers and their observers. `world.trigger(T{...})` runs every observer of T at once,
// in the order they were added; `world.trigger_targets(T{...}, entity)` first runs the observers
// attached to that entity, then the global ones. A trigger type with
// `static constexpr bool bubbles = true` travels from the target up through its parents until an
// observer stops it (pointer events).

#include <cstdint>
#include <functional>
#include <type_traits>

#include "engine/ecs/entity.h"

namespace engine::ecs {

class World;

/// Names one observer, for World::remove_observer.
struct ObserverId {
  std::uint64_t value = 0;
  friend bool operator==(ObserverId, ObserverId) = default;
};

namespace detail {

// What one dispatch of a trigger shares with each of its observers.
struct TriggerState {
  const void* event = nullptr;
  Entity target = Entity::placeholder();
  Entity original_target = Entity::placeholder();
  bool propagate = false;
};

template <class T>
constexpr bool bubbles() {
  if constexpr (requires { T::bubbles; }) {
    return T::bubbles;
  } else {
    return false;
  }
}

}  // namespace detail

/// The trigger an observer is running for: the payload, and for a targeted trigger the entity it is
/// at now (`target`) and the one it started from (`original_target`).
template <class T>
class Trigger {
 public:
  explicit Trigger(detail::TriggerState& state) : state_(&state) {}

  const T& event() const { return *static_cast<const T*>(state_->event); }
  const T* operator->() const { return &event(); }

  /// The entity whose observer runs now; the placeholder for an untargeted trigger.
  Entity target() const { return state_->target; }
  Entity original_target() const { return state_->original_target; }

  /// For bubbling triggers: false stops the trigger before it reaches the parent.
  void propagate(bool on) { state_->propagate = on; }

 private:
  detail::TriggerState* state_;
};

namespace detail {

using ErasedObserver = std::function<void(TriggerState&, World&)>;

template <class F>
struct ObserverSignature : ObserverSignature<decltype(&F::operator())> {};
template <class R, class A, class... Rest>
struct ObserverSignature<R (*)(A, Rest...)> {
  using Arg = std::remove_cvref_t<A>;
};
template <class C, class R, class A, class... Rest>
struct ObserverSignature<R (C::*)(A, Rest...) const> {
  using Arg = std::remove_cvref_t<A>;
};
template <class C, class R, class A, class... Rest>
struct ObserverSignature<R (C::*)(A, Rest...)> {
  using Arg = std::remove_cvref_t<A>;
};

template <class Tr>
struct TriggerEvent;
template <class T>
struct TriggerEvent<Trigger<T>> {
  using type = T;
};

/// The payload type of an observer `void(Trigger<T>, World&)` or `void(Trigger<T>)`.
template <class F>
using observer_event_t =
    typename TriggerEvent<typename ObserverSignature<std::decay_t<F>>::Arg>::type;

template <class T, class F>
ErasedObserver erase_observer(F&& fn) {
  return [f = std::forward<F>(fn)](TriggerState& state, World& world) mutable {
    Trigger<T> trigger(state);
    if constexpr (std::is_invocable_v<decltype(f)&, Trigger<T>, World&>) {
      f(trigger, world);
    } else {
      f(trigger);
    }
  };
}

}  // namespace detail
}  // namespace engine::ecs
