#include "engine/app/schedule.h"

#include <algorithm>

#include <fmt/ranges.h>

#include "engine/ecs/log.h"

namespace engine::app {

namespace {

spdlog::logger& log() {
  static const auto logger = ecs::module_logger("engine::app");
  return *logger;
}

}  // namespace

struct Schedule::System {
  System(SystemConfig c, std::string name) : config(std::move(c)), state(std::move(name)) {}
  SystemConfig config;
  ecs::SystemState state;
};

Schedule::Schedule(std::string name) : name_(std::move(name)) {}
Schedule::~Schedule() = default;
Schedule::Schedule(Schedule&&) noexcept = default;

void Schedule::add(SystemConfig config) {
  std::string name = config.name_.empty() ? fmt::format("{} system #{}", name_, systems_.size() + 1)
                                          : config.name_;
  systems_.push_back(std::make_unique<System>(std::move(config), std::move(name)));
  dirty_ = true;
}

void Schedule::run(ecs::World& world) {
  if (dirty_) sort();
  // Systems added while the schedule runs wait for its next run; order_ is not touched meanwhile.
  const std::vector<System*> order = order_;
  for (System* s : order) {
    // Every condition is asked every frame, even after one said no: conditions with state (a
    // timer, a message cursor) must see every frame.
    bool go = true;
    for (Condition& c : s->config.conditions_) go = world.run_condition(s->state, c) && go;
    if (go) world.run_system(s->state, s->config.fn_);
  }
}

std::vector<std::string> Schedule::order() {
  if (dirty_) sort();
  std::vector<std::string> names;
  for (System* s : order_) names.push_back(s->state.name());
  return names;
}

// Insertion order, except where before/after asks otherwise: each step takes the earliest-added
// system whose predecessors are all placed.
void Schedule::sort() {
  dirty_ = false;
  const std::size_t n = systems_.size();
  auto has_key = [&](std::size_t i, const SystemKey& key) {
    const auto& keys = systems_[i]->config.keys_;
    return std::find(keys.begin(), keys.end(), key) != keys.end();
  };
  std::vector<std::vector<std::size_t>> successors(n);
  std::vector<std::size_t> blockers(n, 0);
  auto edge = [&](std::size_t from, std::size_t to) {
    if (from == to) return;
    successors[from].push_back(to);
    ++blockers[to];
  };
  for (std::size_t i = 0; i < n; ++i) {
    for (const auto& key : systems_[i]->config.before_) {
      for (std::size_t j = 0; j < n; ++j) {
        if (has_key(j, key)) edge(i, j);
      }
    }
    for (const auto& key : systems_[i]->config.after_) {
      for (std::size_t j = 0; j < n; ++j) {
        if (has_key(j, key)) edge(j, i);
      }
    }
  }
  order_.clear();
  std::vector<bool> placed(n, false);
  while (order_.size() < n) {
    std::size_t pick = n;
    for (std::size_t i = 0; i < n; ++i) {
      if (!placed[i] && blockers[i] == 0) {
        pick = i;
        break;
      }
    }
    if (pick == n) {
      std::vector<std::string> stuck;
      for (std::size_t i = 0; i < n; ++i) {
        if (!placed[i]) stuck.push_back(systems_[i]->state.name());
      }
      log().error(
          "schedule {}: before/after constraints form a cycle among {}; they run in the "
          "order they were added",
          name_, fmt::join(stuck, ", "));
      for (std::size_t i = 0; i < n; ++i) {
        if (!placed[i]) order_.push_back(systems_[i].get());
      }
      break;
    }
    placed[pick] = true;
    order_.push_back(systems_[pick].get());
    for (std::size_t next : successors[pick]) --blockers[next];
  }
}

Condition not_(Condition condition) {
  return [c = std::move(condition)](ecs::World& w) { return !c(w); };
}

Condition run_once() {
  return [done = false](ecs::World&) mutable { return !std::exchange(done, true); };
}

}  // namespace engine::app
