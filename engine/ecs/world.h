#pragma once
// The world: entities, their components in per-type sparse sets, resources, messages, the entity
// hierarchy, triggers with their observers, and the change clock that systems compare against.
//
// Systems and observers run inside a SystemState (World::run_system): it gives them their own
// command queue (applied when they return: the sync point), their own locals and the moment they
// last ran, which Added/Changed filters and resource_changed compare with.
//
// A world belongs to one thread (the app's main thread); other threads reach it through channels
// held in resources. Pointers from get/get_mut and references from queries stay valid until the
// next structural change (spawning components, inserting new ones, removing, despawning).

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "engine/ecs/command_queue.h"
#include "engine/ecs/entity.h"
#include "engine/ecs/hierarchy.h"
#include "engine/ecs/messages.h"
#include "engine/ecs/observer.h"
#include "engine/ecs/query.h"
#include "engine/ecs/storage.h"
#include "engine/ecs/type_key.h"

namespace engine::ecs {

class Commands;

/// A failed world operation with its display text.
struct EcsError {
  enum class Kind { DeadEntity, SelfParent, Cycle };
  Kind kind;
  std::string text;
};

/// What one system or observer keeps between its runs.
class SystemState {
 public:
  explicit SystemState(std::string name = {}) : name_(std::move(name)) {}
  SystemState(const SystemState&) = delete;
  SystemState& operator=(const SystemState&) = delete;

  const std::string& name() const { return name_; }
  /// The world's change clock at the end of the last run; 0 before the first.
  std::uint64_t last_run() const { return last_run_; }

 private:
  friend class World;
  std::string name_;
  bool observer_ = false;
  std::uint64_t last_run_ = 0;
  std::unordered_map<TypeKey, std::shared_ptr<void>> locals_;
  CommandQueue commands_;
};

/// Entities, components, resources, messages and observers of one application.
class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // ---- entities ----

  /// A new entity without components. Allowed at any time, also while queries run.
  Entity spawn_empty();
  template <class... Cs>
  Entity spawn(Cs&&... components) {
    const Entity e = spawn_empty();
    if constexpr (sizeof...(Cs) > 0) insert(e, std::forward<Cs>(components)...);
    return e;
  }
  bool is_alive(Entity e) const {
    return e.index < slots_.size() && slots_[e.index].alive &&
           slots_[e.index].generation == e.generation;
  }
  std::size_t entity_count() const { return alive_count_; }

  /// Despawns the entity with all its descendants and detaches it from its parent. An entity that
  /// is already gone is left alone.
  void despawn(Entity e);
  /// Despawns the entity's children and their descendants; the entity itself stays.
  void despawn_descendants(Entity e);

  // ---- components ----

  /// Inserts or replaces components; a dead entity is left alone (logged). A `Parent` component is
  /// applied with set_parent. While a query lives, this and the other structural changes below wait
  /// until the last query ends.
  template <class... Cs>
  void insert(Entity e, Cs&&... components) {
    if (query_locks_ > 0) {
      held_back_.push([e, ... cs = std::forward<Cs>(components)](World& w) mutable {
        w.insert(e, std::move(cs)...);
      });
      return;
    }
    if (!is_alive(e)) {
      warn_dead(e, "insert into");
      return;
    }
    (insert_one(e, std::forward<Cs>(components)), ...);
  }

  template <class T>
  void remove(Entity e) {
    static_assert(!std::is_same_v<T, Children>, "children change through set_parent");
    if (query_locks_ > 0) {
      held_back_.push([e](World& w) { w.remove<T>(e); });
      return;
    }
    if (!is_alive(e)) return;
    if constexpr (std::is_same_v<T, Parent>) {
      remove_parent(e);
    } else if (auto* s = storage<T>()) {
      s->remove(e);
    }
  }

  template <class T>
  bool has(Entity e) const {
    const auto* s = storage<T>();
    return s && is_alive(e) && s->contains(e);
  }
  template <class T>
  const T* get(Entity e) const {
    const auto* s = storage<T>();
    if (!s || !is_alive(e)) return nullptr;
    const auto i = s->index_of(e);
    return i == StorageBase::npos ? nullptr : &s->at(i);
  }
  /// Write access; counts as a change of the component.
  template <class T>
  T* get_mut(Entity e) {
    static_assert(!std::is_same_v<T, Parent> && !std::is_same_v<T, Children>,
                  "the hierarchy changes through set_parent");
    auto* s = storage<T>();
    if (!s || !is_alive(e)) return nullptr;
    const auto i = s->index_of(e);
    if (i == StorageBase::npos) return nullptr;
    s->mark_changed(i, now());
    return &s->at(i);
  }
  /// Whether the component was added / changed since the running system last ran.
  template <class T>
  bool is_added(Entity e) const {
    const auto* s = storage<T>();
    if (!s || !is_alive(e) || s->index_of(e) == StorageBase::npos) return false;
    return tick_age(s->added_tick(s->index_of(e)), now()) < since_age();
  }
  template <class T>
  bool is_changed(Entity e) const {
    const auto* s = storage<T>();
    if (!s || !is_alive(e) || s->index_of(e) == StorageBase::npos) return false;
    return tick_age(s->changed_tick(s->index_of(e)), now()) < since_age();
  }

  // ---- hierarchy ----

  /// Hangs `child` below `parent` (moving it from an earlier parent). Refuses dead entities, an
  /// entity as its own parent and a parent that is a descendant of the child (a cycle).
  tl::expected<void, EcsError> set_parent(Entity child, Entity parent);
  void remove_parent(Entity child);
  std::optional<Entity> parent_of(Entity e) const;
  std::span<const Entity> children_of(Entity e) const;

  // ---- queries ----

  /// The entities matching Terms, seen by the running system (see query.h).
  template <class... Terms>
  Query<Terms...> query() {
    ++query_locks_;
    return Query<Terms...>(
        this, {find_storage(type_key<typename detail::QueryTerm<Terms>::Component>())...}, now(),
        since_age());
  }

  // ---- resources ----

  /// Inserts or replaces a resource; a replaced one counts as changed.
  template <class R>
  R& insert_resource(R value) {
    auto [it, inserted] = resources_.try_emplace(type_key<R>());
    auto& slot = it->second;
    if (inserted) {
      slot.value = std::make_shared<R>(std::move(value));
      slot.added = now();
    } else if constexpr (std::is_move_assignable_v<R>) {
      *static_cast<R*>(slot.value.get()) = std::move(value);
    } else {
      slot.value = std::make_shared<R>(std::move(value));
    }
    slot.changed = now();
    return *static_cast<R*>(slot.value.get());
  }
  /// Inserts a default-made resource unless one exists.
  template <class R>
  R& init_resource() {
    if (auto* r = find_resource<R>()) return *r;
    return insert_resource(R{});
  }
  template <class R>
  bool remove_resource() {
    return resources_.erase(type_key<R>()) > 0;
  }
  template <class R>
  bool has_resource() const {
    return resources_.count(type_key<R>()) > 0;
  }
  template <class R>
  const R* get_resource() const {
    return find_resource<R>();
  }
  /// Write access; counts as a change of the resource.
  template <class R>
  R* get_resource_mut() {
    auto it = resources_.find(type_key<R>());
    if (it == resources_.end()) return nullptr;
    it->second.changed = now();
    return static_cast<R*>(it->second.value.get());
  }
  /// A resource that must exist; a missing one is a programming fault and ends the process.
  template <class R>
  const R& resource() const {
    const R* r = find_resource<R>();
    if (!r) missing_resource(type_name<R>());
    return *r;
  }
  template <class R>
  R& resource_mut() {
    R* r = get_resource_mut<R>();
    if (!r) missing_resource(type_name<R>());
    return *r;
  }
  template <class R>
  void set_resource_changed() {
    if (auto it = resources_.find(type_key<R>()); it != resources_.end()) {
      it->second.changed = now();
    }
  }
  template <class R>
  bool resource_added() const {
    auto it = resources_.find(type_key<R>());
    return it != resources_.end() && tick_age(it->second.added, now()) < since_age();
  }
  template <class R>
  bool resource_changed() const {
    auto it = resources_.find(type_key<R>());
    return it != resources_.end() && tick_age(it->second.changed, now()) < since_age();
  }

  // ---- messages ----

  /// Registers Messages<T> so that update_messages ages it; writing registers it too.
  template <class T>
  Messages<T>& add_message() {
    if (auto* m = find_resource<Messages<T>>()) return *m;
    message_updaters_.push_back(
        [](World& w) { w.template find_resource<Messages<T>>()->update(); });
    return insert_resource(Messages<T>{});
  }
  template <class T>
  void write_message(T message) {
    add_message<T>().write(std::move(message));
  }
  /// The messages the running system (or observer) has not read yet, through its own cursor.
  template <class T>
  MessageRange<T> read_messages() {
    auto& cursor = local<MessageCursor<T>>();
    const auto* m = find_resource<Messages<T>>();
    return m ? m->read(cursor) : MessageRange<T>();
  }
  template <class T>
  const Messages<T>* messages() const {
    return find_resource<Messages<T>>();
  }
  /// Ages every registered message type by one update (once a frame).
  void update_messages();

  // ---- triggers and observers ----

  /// Adds a global observer `void(Trigger<T>, World&)`; observers of one type run in the order
  /// they were added.
  template <class F>
  ObserverId add_observer(F&& fn) {
    using T = detail::observer_event_t<F>;
    return add_observer_erased(type_key<T>(), detail::erase_observer<T>(std::forward<F>(fn)),
                               type_name<T>(), std::nullopt);
  }
  /// Adds an observer that runs when a trigger targets `e`; it goes when `e` is despawned.
  template <class F>
  ObserverId observe(Entity e, F&& fn) {
    using T = detail::observer_event_t<F>;
    return add_observer_erased(type_key<T>(), detail::erase_observer<T>(std::forward<F>(fn)),
                               type_name<T>(), e);
  }
  bool remove_observer(ObserverId id);

  /// Runs every observer of T now. Raised inside an observer, the trigger waits until that
  /// observer has returned and its earlier commands are applied.
  template <class T>
  void trigger(T event) {
    raise(std::move(event), std::nullopt);
  }
  template <class T>
  void trigger_targets(T event, Entity target) {
    raise(std::move(event), target);
  }

  // ---- systems, commands, locals ----

  /// Commands of the running system or observer (outside any, of the world: see flush).
  Commands commands();
  /// Applies commands queued outside any system.
  void flush();

  /// Runs `fn(world)` as the system `state`: its own tick, locals and commands, applied after it.
  template <class F>
  void run_system(SystemState& state, F&& fn) {
    SystemState* outer = enter(state);
    fn(*this);
    leave(state, outer);
  }
  /// Evaluates a run condition with the system's view (ticks and locals) without running it.
  template <class F>
  bool run_condition(SystemState& state, F&& fn) {
    SystemState* outer = current_;
    current_ = &state;
    const bool result = fn(*this);
    current_ = outer;
    return result;
  }

  /// A value that belongs to the running system (a frame counter, a message cursor), made with
  /// its default on first use.
  template <class T>
  T& local() {
    auto& slot = current_->locals_[type_key<T>()];
    if (!slot) slot = std::make_shared<T>();
    return *static_cast<T*>(slot.get());
  }

  /// The change clock; moves on at the start and at the end of every system or observer run.
  std::uint64_t change_tick() const { return clock_; }
  /// Moves the clock on as `runs` system runs would (for tests of very long runs).
  void advance_change_tick(std::uint64_t runs);
  /// Makes later Added/Changed checks outside systems compare with now.
  void clear_trackers();

 private:
  friend class Commands;
  friend void detail::release_query_lock(World&);
  struct Slot {
    std::uint32_t generation = 0;
    bool alive = false;
  };
  struct ResourceSlot {
    std::shared_ptr<void> value;
    Tick added = 0;
    Tick changed = 0;
  };
  struct ObserverEntry;
  using ObserverList = std::vector<std::shared_ptr<ObserverEntry>>;

  template <class T>
  SparseSet<T>* storage() {
    return static_cast<SparseSet<T>*>(find_storage(type_key<T>()));
  }
  template <class T>
  const SparseSet<T>* storage() const {
    auto it = storages_.find(type_key<T>());
    return it == storages_.end() ? nullptr : static_cast<const SparseSet<T>*>(it->second.get());
  }
  StorageBase* find_storage(TypeKey key) {
    auto it = storages_.find(key);
    return it == storages_.end() ? nullptr : it->second.get();
  }
  template <class T>
  SparseSet<T>& storage_or_make() {
    auto& slot = storages_[type_key<T>()];
    if (!slot) slot = std::make_unique<SparseSet<T>>();
    return static_cast<SparseSet<T>&>(*slot);
  }

  template <class C>
  void insert_one(Entity e, C&& component) {
    using T = std::decay_t<C>;
    static_assert(!std::is_same_v<T, Children>, "children change through set_parent");
    if constexpr (std::is_same_v<T, Parent>) {
      (void)set_parent(e, component.get());
    } else {
      storage_or_make<T>().insert(e, std::forward<C>(component), now());
    }
  }

  template <class R>
  R* find_resource() const {
    auto it = resources_.find(type_key<R>());
    return it == resources_.end() ? nullptr : static_cast<R*>(it->second.value.get());
  }

  template <class T>
  void raise(T&& event, std::optional<Entity> target) {
    if (current_->observer_) {
      current_->commands_.push(
          [ev = std::move(event), target](World& w) mutable { w.dispatch(ev, target); });
      return;
    }
    dispatch(event, target);
  }
  template <class T>
  void dispatch(T& event, std::optional<Entity> target) {
    detail::TriggerState state;
    state.event = &event;
    dispatch_erased(type_key<T>(), state, target, detail::bubbles<T>(), &type_name<T>);
  }

  void dispatch_erased(TypeKey key, detail::TriggerState& state, std::optional<Entity> target,
                       bool bubbles, std::string (*event_name)());
  void run_observers(ObserverList list, detail::TriggerState& state);
  ObserverId add_observer_erased(TypeKey key, detail::ErasedObserver fn, std::string event_name,
                                 std::optional<Entity> watched);
  void forget_entity_observers(Entity e);

  Tick now() const { return static_cast<Tick>(clock_); }
  // The age of the running system's last run: what is younger happened since. A system that never
  // ran, or not for longer than any stored age, sees everything as new.
  Tick since_age() const {
    const std::uint64_t age = clock_ - current_->last_run_;
    return current_->last_run_ == 0 || age > UINT32_MAX ? Tick{UINT32_MAX} : static_cast<Tick>(age);
  }
  void tick();
  void clamp_ticks();
  SystemState* enter(SystemState& state);
  void leave(SystemState& state, SystemState* outer);
  void release_query_lock();
  void despawn_now(Entity e);
  void detach_from_parent(Entity child);
  void warn_dead(Entity e, const char* what) const;
  [[noreturn]] void missing_resource(const std::string& name) const;

  std::vector<Slot> slots_;
  std::vector<std::uint32_t> free_slots_;
  std::size_t alive_count_ = 0;

  std::unordered_map<TypeKey, std::unique_ptr<StorageBase>> storages_;
  std::unordered_map<TypeKey, ResourceSlot> resources_;
  std::vector<void (*)(World&)> message_updaters_;

  std::unordered_map<TypeKey, ObserverList> global_observers_;
  std::unordered_map<TypeKey, std::unordered_map<Entity, ObserverList>> entity_observers_;
  std::uint64_t next_observer_id_ = 1;
  int dispatch_depth_ = 0;

  std::uint64_t clock_ = 1;
  std::uint64_t last_clamp_ = 0;
  SystemState root_{"world"};
  SystemState* current_ = &root_;

  int query_locks_ = 0;
  CommandQueue held_back_;
};

}  // namespace engine::ecs

#include "engine/ecs/commands.h"
