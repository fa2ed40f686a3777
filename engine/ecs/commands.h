#pragma once
// Commands: world changes queued by a system or observer and applied, in the order queued, when it
// returns. `commands.spawn(A{}, B{})` hands out the new entity at once; its components arrive at
// the sync point.

#include <optional>
#include <utility>

#include "engine/ecs/world.h"

namespace engine::ecs {

class EntityCommands;

/// The command queue of the running system or observer.
class Commands {
 public:
  Commands(World& world, CommandQueue& queue) : world_(&world), queue_(&queue) {}

  template <class... Cs>
  EntityCommands spawn(Cs&&... components);
  EntityCommands entity(Entity e);

  template <class R>
  Commands& insert_resource(R value) {
    queue_->push([r = std::move(value)](World& w) mutable { w.insert_resource(std::move(r)); });
    return *this;
  }
  template <class R>
  Commands& init_resource() {
    queue_->push([](World& w) { w.init_resource<R>(); });
    return *this;
  }
  template <class R>
  Commands& remove_resource() {
    queue_->push([](World& w) { w.remove_resource<R>(); });
    return *this;
  }
  /// Runs the trigger's observers when the queue reaches it.
  template <class T>
  Commands& trigger(T event) {
    queue_->push([ev = std::move(event)](World& w) mutable { w.dispatch(ev, std::nullopt); });
    return *this;
  }
  template <class T>
  Commands& trigger_targets(T event, Entity target) {
    queue_->push([ev = std::move(event), target](World& w) mutable { w.dispatch(ev, target); });
    return *this;
  }
  template <class T>
  Commands& write_message(T message) {
    queue_->push([m = std::move(message)](World& w) mutable { w.write_message(std::move(m)); });
    return *this;
  }
  /// Any change of the world, as `void(World&)`.
  template <class F>
  Commands& queue(F&& fn) {
    queue_->push(std::forward<F>(fn));
    return *this;
  }

 private:
  friend class EntityCommands;
  World* world_;
  CommandQueue* queue_;
};

/// Commands about one entity.
class EntityCommands {
 public:
  EntityCommands(Commands commands, Entity e) : commands_(commands), entity_(e) {}

  Entity id() const { return entity_; }

  template <class... Cs>
  EntityCommands& insert(Cs&&... components) {
    commands_.queue([e = entity_, ... cs = std::forward<Cs>(components)](World& w) mutable {
      w.insert(e, std::move(cs)...);
    });
    return *this;
  }
  template <class... Ts>
  EntityCommands& remove() {
    commands_.queue([e = entity_](World& w) { (w.remove<Ts>(e), ...); });
    return *this;
  }
  /// Despawns the entity with its descendants; harmless when it is already gone.
  EntityCommands& despawn() {
    commands_.queue([e = entity_](World& w) { w.despawn(e); });
    return *this;
  }
  EntityCommands& despawn_descendants() {
    commands_.queue([e = entity_](World& w) { w.despawn_descendants(e); });
    return *this;
  }
  EntityCommands& set_parent(Entity parent) {
    commands_.queue([e = entity_, parent](World& w) { (void)w.set_parent(e, parent); });
    return *this;
  }
  EntityCommands& remove_parent() {
    commands_.queue([e = entity_](World& w) { w.remove_parent(e); });
    return *this;
  }
  EntityCommands& add_child(Entity child) {
    commands_.queue([e = entity_, child](World& w) { (void)w.set_parent(child, e); });
    return *this;
  }
  /// Spawns one child with these components.
  template <class... Cs>
  EntityCommands& with_child(Cs&&... components) {
    commands_.spawn(std::forward<Cs>(components)..., Parent(entity_));
    return *this;
  }
  /// Calls `fn(ChildSpawner&)`; each entity it spawns hangs below this one.
  template <class F>
  EntityCommands& with_children(F&& fn);
  /// Attaches an entity observer `void(Trigger<T>, World&)`.
  template <class F>
  EntityCommands& observe(F&& fn) {
    commands_.queue([e = entity_, f = std::forward<F>(fn)](World& w) mutable {
      if (w.is_alive(e)) w.observe(e, std::move(f));
    });
    return *this;
  }

  Commands& commands() { return commands_; }

 private:
  Commands commands_;
  Entity entity_;
};

/// Spawns entities below one parent (EntityCommands::with_children).
class ChildSpawner {
 public:
  ChildSpawner(Commands commands, Entity parent) : commands_(commands), parent_(parent) {}
  template <class... Cs>
  EntityCommands spawn(Cs&&... components) {
    return commands_.spawn(std::forward<Cs>(components)..., Parent(parent_));
  }
  Entity parent() const { return parent_; }

 private:
  Commands commands_;
  Entity parent_;
};

template <class... Cs>
EntityCommands Commands::spawn(Cs&&... components) {
  EntityCommands entity(*this, world_->spawn_empty());
  if constexpr (sizeof...(Cs) > 0) entity.insert(std::forward<Cs>(components)...);
  return entity;
}

inline EntityCommands Commands::entity(Entity e) { return EntityCommands(*this, e); }

template <class F>
EntityCommands& EntityCommands::with_children(F&& fn) {
  ChildSpawner spawner(commands_, entity_);
  fn(spawner);
  return *this;
}

inline Commands World::commands() { return Commands(*this, current_->commands_); }

}  // namespace engine::ecs
