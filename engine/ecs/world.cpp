#include "engine/ecs/world.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "engine/ecs/log.h"

namespace engine::ecs {

namespace {

// Triggers that raise triggers without end would otherwise overflow the stack.
constexpr int max_dispatch_depth = 128;

spdlog::logger& log() {
  static const auto logger = module_logger("engine::ecs");
  return *logger;
}

}  // namespace

struct World::ObserverEntry {
  ObserverId id;
  TypeKey event;
  std::optional<Entity> watched;
  detail::ErasedObserver fn;
  SystemState state;
  bool removed = false;
};

World::World() = default;
World::~World() = default;

// ---- entities ----

Entity World::spawn_empty() {
  std::uint32_t index;
  if (!free_slots_.empty()) {
    index = free_slots_.back();
    free_slots_.pop_back();
  } else {
    index = static_cast<std::uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  slots_[index].alive = true;
  ++alive_count_;
  return Entity{index, slots_[index].generation};
}

void World::despawn(Entity e) {
  if (query_locks_ > 0) {
    held_back_.push([e](World& w) { w.despawn(e); });
    return;
  }
  if (!is_alive(e)) return;
  detach_from_parent(e);
  despawn_now(e);
}

void World::despawn_descendants(Entity e) {
  if (query_locks_ > 0) {
    held_back_.push([e](World& w) { w.despawn_descendants(e); });
    return;
  }
  if (!is_alive(e)) return;
  const auto kids = children_of(e);
  const std::vector<Entity> children(kids.begin(), kids.end());
  if (auto* s = storage<Children>()) s->remove(e);
  for (Entity child : children) despawn_now(child);
}

// Despawns e and its subtree; e must already be detached from its parent.
void World::despawn_now(Entity e) {
  std::vector<Entity> pending{e};
  while (!pending.empty()) {
    const Entity at = pending.back();
    pending.pop_back();
    if (!is_alive(at)) continue;
    for (Entity child : children_of(at)) pending.push_back(child);
    for (auto& [key, s] : storages_) s->remove(at);
    forget_entity_observers(at);
    auto& slot = slots_[at.index];
    slot.alive = false;
    ++slot.generation;
    free_slots_.push_back(at.index);
    --alive_count_;
  }
}

// ---- hierarchy ----

tl::expected<void, EcsError> World::set_parent(Entity child, Entity parent) {
  if (query_locks_ > 0) {
    held_back_.push([child, parent](World& w) {
      if (auto done = w.set_parent(child, parent); !done) log().warn("{}", done.error().text);
    });
    return {};
  }
  if (!is_alive(child) || !is_alive(parent)) {
    return tl::make_unexpected(
        EcsError{EcsError::Kind::DeadEntity,
                 fmt::format("cannot hang {} below {}: the entity does not exist", child, parent)});
  }
  if (child == parent) {
    return tl::make_unexpected(
        EcsError{EcsError::Kind::SelfParent, fmt::format("{} cannot be its own parent", child)});
  }
  for (auto up = parent_of(parent); up; up = parent_of(*up)) {
    if (*up == child) {
      return tl::make_unexpected(
          EcsError{EcsError::Kind::Cycle,
                   fmt::format("cannot hang {} below its own descendant {}", child, parent)});
    }
  }
  if (parent_of(child) == parent) return {};
  detach_from_parent(child);
  storage_or_make<Parent>().insert(child, Parent(parent), now());
  auto& children = storage_or_make<Children>();
  const auto i = children.index_of(parent);
  if (i == StorageBase::npos) {
    Children list;
    list.entities_.push_back(child);
    children.insert(parent, std::move(list), now());
  } else {
    children.at(i).entities_.push_back(child);
    children.mark_changed(i, now());
  }
  return {};
}

void World::remove_parent(Entity child) {
  if (query_locks_ > 0) {
    held_back_.push([child](World& w) { w.remove_parent(child); });
    return;
  }
  if (!is_alive(child)) return;
  detach_from_parent(child);
}

void World::detach_from_parent(Entity child) {
  auto* parents = storage<Parent>();
  const auto pi = parents ? parents->index_of(child) : StorageBase::npos;
  if (pi == StorageBase::npos) return;
  const Entity parent = parents->at(pi).get();
  parents->remove(child);
  auto* children = storage<Children>();
  const auto ci = children ? children->index_of(parent) : StorageBase::npos;
  if (ci == StorageBase::npos) return;
  auto& list = children->at(ci).entities_;
  list.erase(std::remove(list.begin(), list.end(), child), list.end());
  if (list.empty()) {
    children->remove(parent);
  } else {
    children->mark_changed(ci, now());
  }
}

std::optional<Entity> World::parent_of(Entity e) const {
  const Parent* p = get<Parent>(e);
  return p ? std::optional<Entity>(p->get()) : std::nullopt;
}

std::span<const Entity> World::children_of(Entity e) const {
  const Children* c = get<Children>(e);
  return c ? c->entities() : std::span<const Entity>();
}

// ---- messages ----

void World::update_messages() {
  for (auto update : message_updaters_) update(*this);
}

// ---- observers ----

ObserverId World::add_observer_erased(TypeKey key, detail::ErasedObserver fn,
                                      std::string event_name, std::optional<Entity> watched) {
  if (watched && !is_alive(*watched)) {
    log().warn("observer of {} not attached: {} does not exist", event_name, *watched);
    return ObserverId{};
  }
  auto entry = std::make_shared<ObserverEntry>();
  entry->id = ObserverId{next_observer_id_++};
  entry->event = key;
  entry->watched = watched;
  entry->fn = std::move(fn);
  entry->state.name_ = "observer of " + event_name;
  entry->state.observer_ = true;
  if (watched) {
    entity_observers_[key][*watched].push_back(entry);
  } else {
    global_observers_[key].push_back(entry);
  }
  return entry->id;
}

bool World::remove_observer(ObserverId id) {
  auto drop = [id](ObserverList& list) {
    auto it = std::find_if(list.begin(), list.end(), [id](auto& o) { return o->id == id; });
    if (it == list.end()) return false;
    (*it)->removed = true;  // a dispatch in progress holds its own copy of the list
    list.erase(it);
    return true;
  };
  for (auto& [key, list] : global_observers_) {
    if (drop(list)) return true;
  }
  for (auto& [key, by_entity] : entity_observers_) {
    for (auto& [e, list] : by_entity) {
      if (drop(list)) return true;
    }
  }
  return false;
}

void World::forget_entity_observers(Entity e) {
  for (auto& [key, by_entity] : entity_observers_) {
    if (auto it = by_entity.find(e); it != by_entity.end()) {
      for (auto& o : it->second) o->removed = true;
      by_entity.erase(it);
    }
  }
}

void World::dispatch_erased(TypeKey key, detail::TriggerState& state, std::optional<Entity> target,
                            bool bubbles, std::string (*event_name)()) {
  if (dispatch_depth_ >= max_dispatch_depth) {
    log().error("trigger {} dropped: triggers nested deeper than {}", event_name(),
                max_dispatch_depth);
    return;
  }
  ++dispatch_depth_;
  if (target) {
    state.original_target = *target;
    Entity at = *target;
    for (;;) {
      state.target = at;
      state.propagate = bubbles;
      if (auto by_type = entity_observers_.find(key); by_type != entity_observers_.end()) {
        if (auto list = by_type->second.find(at); list != by_type->second.end()) {
          run_observers(list->second, state);
        }
      }
      if (!state.propagate) break;
      const auto up = parent_of(at);
      if (!up) break;
      at = *up;
    }
    state.target = *target;
  }
  if (auto list = global_observers_.find(key); list != global_observers_.end()) {
    run_observers(list->second, state);
  }
  --dispatch_depth_;
}

// Takes the list by value: observers may add or remove observers of the same trigger meanwhile.
void World::run_observers(ObserverList list, detail::TriggerState& state) {
  for (auto& observer : list) {
    if (observer->removed) continue;
    run_system(observer->state, [&](World& w) { observer->fn(state, w); });
  }
}

// ---- systems and commands ----

void World::tick() {
  ++clock_;
  if (clock_ - last_clamp_ >= tick_clamp_interval) clamp_ticks();
}

void World::clamp_ticks() {
  last_clamp_ = clock_;
  for (auto& [key, s] : storages_) s->clamp_ticks(now());
  for (auto& [key, slot] : resources_) {
    for (Tick* t : {&slot.added, &slot.changed}) {
      if (tick_age(*t, now()) > max_tick_age) *t = static_cast<Tick>(now() - max_tick_age);
    }
  }
}

void World::advance_change_tick(std::uint64_t runs) {
  while (runs > 0) {
    // In steps no longer than the clamp interval, so every stored age stays below 2^32.
    const std::uint64_t step = std::min<std::uint64_t>(runs, tick_clamp_interval / 2);
    clock_ += step;
    runs -= step;
    if (clock_ - last_clamp_ >= tick_clamp_interval) clamp_ticks();
  }
}

SystemState* World::enter(SystemState& state) {
  SystemState* outer = current_;
  current_ = &state;
  tick();
  return outer;
}

void World::leave(SystemState& state, SystemState* outer) {
  // Everything up to here, nested observers included, counts as seen by this system; whatever
  // happens after (its commands, other systems, code outside any system) is newer.
  state.last_run_ = clock_;
  tick();
  state.commands_.apply(*this);
  current_ = outer;
}

void World::flush() {
  if (root_.commands_.empty()) return;
  SystemState* outer = current_;
  current_ = &root_;
  tick();
  root_.commands_.apply(*this);
  current_ = outer;
}

void World::clear_trackers() { root_.last_run_ = clock_; }

void World::release_query_lock() {
  if (--query_locks_ == 0 && !held_back_.empty()) held_back_.apply(*this);
}

void detail::release_query_lock(World& world) { world.release_query_lock(); }

// ---- faults ----

void World::warn_dead(Entity e, const char* what) const {
  log().warn("cannot {} {}: the entity does not exist", what, e);
}

void World::missing_resource(const std::string& name) const {
  log().critical("required resource {} does not exist", name);
  log().flush();
  // The log may go anywhere; the reason for the abort must reach the console too.
  fmt::print(stderr, "required resource {} does not exist\n", name);
  std::abort();
}

}  // namespace engine::ecs
