#pragma once
// A first-in first-out list of deferred world changes. Commands may own move-only values (a
// trigger payload, a component), so they are type-erased here rather than in std::function.

#include <deque>
#include <memory>
#include <utility>

namespace engine::ecs {

class World;

/// Deferred changes, applied in the order they were queued.
class CommandQueue {
 public:
  template <class F>
  void push(F&& fn) {
    items_.push_back(std::make_unique<Item<std::decay_t<F>>>(std::forward<F>(fn)));
  }

  bool empty() const { return items_.empty(); }
  std::size_t size() const { return items_.size(); }

  /// Applies commands until the queue is empty, including any queued while applying.
  void apply(World& world) {
    while (!items_.empty()) {
      auto item = std::move(items_.front());
      items_.pop_front();
      item->run(world);
    }
  }

 private:
  struct Base {
    virtual ~Base() = default;
    virtual void run(World& world) = 0;
  };
  template <class F>
  struct Item final : Base {
    explicit Item(F f) : fn(std::move(f)) {}
    void run(World& world) override { fn(world); }
    F fn;
  };

  std::deque<std::unique_ptr<Base>> items_;
};

}  // namespace engine::ecs
