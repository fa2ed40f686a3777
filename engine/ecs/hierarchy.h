#pragma once
// Parent and Children: the two sides of the entity hierarchy. The world keeps them in step, so
// they are changed only through World::set_parent / remove_parent (inserting a Parent component or
// removing it goes through those too); neither can be assigned from outside.

#include <span>
#include <vector>

#include "engine/ecs/entity.h"
#include "engine/ecs/storage.h"

namespace engine::ecs {

class World;

/// The entity this one hangs below.
class Parent {
 public:
  explicit Parent(Entity parent) : entity_(parent) {}
  Parent(const Parent&) = default;
  Parent(Parent&&) = default;
  Entity get() const { return entity_; }

 private:
  friend class World;
  friend class SparseSet<Parent>;
  Parent& operator=(const Parent&) = default;
  Parent& operator=(Parent&&) = default;
  Entity entity_;
};

/// The entities that hang below this one, in the order they were attached.
class Children {
 public:
  Children(const Children&) = default;
  Children(Children&&) = default;
  std::span<const Entity> entities() const { return entities_; }
  auto begin() const { return entities_.begin(); }
  auto end() const { return entities_.end(); }
  std::size_t size() const { return entities_.size(); }
  bool empty() const { return entities_.empty(); }

 private:
  friend class World;
  friend class SparseSet<Children>;
  Children() = default;
  Children& operator=(const Children&) = default;
  Children& operator=(Children&&) = default;
  std::vector<Entity> entities_;
};

}  // namespace engine::ecs
