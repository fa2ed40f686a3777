#pragma once
// Schedules and systems. A system is any `void(World&)` callable; within a schedule systems run in
// the order they were added, moved only by explicit before/after constraints, and skipped in a
// frame when one of their run conditions is false. Each system's commands are applied when it
// returns.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/ecs/world.h"

namespace engine::app {

/// Names a schedule. The text must outlive the app (the predefined labels are literals).
struct ScheduleLabel {
  std::string_view name;
  friend constexpr bool operator==(ScheduleLabel a, ScheduleLabel b) { return a.name == b.name; }
};

// Run once, before the first frame, in this order.
inline constexpr ScheduleLabel PreStartup{"PreStartup"};
inline constexpr ScheduleLabel Startup{"Startup"};
inline constexpr ScheduleLabel PostStartup{"PostStartup"};
// Run every frame, in this order.
inline constexpr ScheduleLabel First{"First"};
inline constexpr ScheduleLabel PreUpdate{"PreUpdate"};
inline constexpr ScheduleLabel Update{"Update"};
inline constexpr ScheduleLabel PostUpdate{"PostUpdate"};
inline constexpr ScheduleLabel Last{"Last"};

using SystemFn = std::function<void(ecs::World&)>;
/// A run condition: the system runs in a frame only when all its conditions are true.
using Condition = std::function<bool(ecs::World&)>;

/// Names a system in before/after constraints: its function, or the name given with `named`.
class SystemKey {
 public:
  SystemKey(void (*fn)(ecs::World&)) : fn_(reinterpret_cast<std::uintptr_t>(fn)) {}
  SystemKey(std::string name) : name_(std::move(name)) {}
  SystemKey(const char* name) : name_(name) {}
  friend bool operator==(const SystemKey&, const SystemKey&) = default;

 private:
  std::uintptr_t fn_ = 0;
  std::string name_;
};

/// A system with its run conditions, name and ordering constraints.
class SystemConfig {
 public:
  template <class F>
  requires(!std::is_same_v<std::decay_t<F>, SystemConfig> &&
           std::is_invocable_v<std::decay_t<F>&, ecs::World&>) SystemConfig(F&& fn)
      : fn_(std::forward<F>(fn)) {
    if constexpr (std::is_function_v<std::remove_pointer_t<std::decay_t<F>>>) {
      keys_.emplace_back(static_cast<void (*)(ecs::World&)>(fn));
    }
  }

  SystemConfig& run_if(Condition condition) & {
    conditions_.push_back(std::move(condition));
    return *this;
  }
  SystemConfig&& run_if(Condition condition) && { return std::move(run_if(std::move(condition))); }
  /// A name for log lines and for before/after of other systems.
  SystemConfig& named(std::string name) & {
    keys_.emplace_back(name);
    name_ = std::move(name);
    return *this;
  }
  SystemConfig&& named(std::string name) && { return std::move(named(std::move(name))); }
  SystemConfig& before(SystemKey other) & {
    before_.push_back(std::move(other));
    return *this;
  }
  SystemConfig&& before(SystemKey other) && { return std::move(before(std::move(other))); }
  SystemConfig& after(SystemKey other) & {
    after_.push_back(std::move(other));
    return *this;
  }
  SystemConfig&& after(SystemKey other) && { return std::move(after(std::move(other))); }

 private:
  friend class Schedule;
  SystemFn fn_;
  std::string name_;
  std::vector<Condition> conditions_;
  std::vector<SystemKey> keys_;
  std::vector<SystemKey> before_;
  std::vector<SystemKey> after_;
};

/// Wraps a callable so that conditions and constraints can be chained onto it.
template <class F>
SystemConfig system(F&& fn) {
  return SystemConfig(std::forward<F>(fn));
}

/// An ordered list of systems, run one after the other on the calling thread.
class Schedule {
 public:
  explicit Schedule(std::string name);
  ~Schedule();
  Schedule(Schedule&&) noexcept;

  void add(SystemConfig config);
  void run(ecs::World& world);

  const std::string& name() const { return name_; }
  std::size_t size() const { return systems_.size(); }
  /// System names in the order they run.
  std::vector<std::string> order();

 private:
  struct System;
  void sort();

  std::string name_;
  std::vector<std::unique_ptr<System>> systems_;
  std::vector<System*> order_;
  bool dirty_ = false;
};

// ---- run conditions ----

/// True when `condition` is false.
Condition not_(Condition condition);
/// True on the first evaluation only.
Condition run_once();

/// True when the resource changed since the system last ran (false when it does not exist).
template <class R>
Condition resource_changed() {
  return [](ecs::World& w) { return w.resource_changed<R>(); };
}
template <class R>
Condition resource_added() {
  return [](ecs::World& w) { return w.resource_added<R>(); };
}
/// True when messages of T arrived since the last evaluation; it keeps its own cursor, so the
/// system still reads them all.
template <class T>
Condition on_message() {
  return [cursor = ecs::MessageCursor<T>{}](ecs::World& w) mutable {
    const auto* m = w.messages<T>();
    return m && !m->read(cursor).empty();
  };
}

}  // namespace engine::app
