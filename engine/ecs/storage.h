#pragma once
// Per-type component storage: a sparse set. Components of one type sit packed in a dense array
// (iterated without gaps); a sparse array maps an entity index to its dense position.

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/ecs/entity.h"

namespace engine::ecs {

/// A moment of the world's change clock. 64 bits, so it never wraps in the life of a process.
using Tick = std::uint64_t;

/// What every component storage shares: the entity index, and the added and changed ticks.
class StorageBase {
 public:
  static constexpr std::uint32_t npos = UINT32_MAX;

  virtual ~StorageBase() = default;

  /// Dense position of the entity's component, or npos. Only the index is checked: despawning
  /// removes every component, so a live slot's entry always belongs to the live entity.
  std::uint32_t index_of(Entity e) const {
    return e.index < sparse_.size() ? sparse_[e.index] : npos;
  }
  bool contains(Entity e) const {
    const auto i = index_of(e);
    return i != npos && dense_[i] == e;
  }
  std::uint32_t size() const { return static_cast<std::uint32_t>(dense_.size()); }
  const Entity* entities() const { return dense_.data(); }

  Tick added_tick(std::uint32_t i) const { return added_[i]; }
  Tick changed_tick(std::uint32_t i) const { return changed_[i]; }
  void mark_changed(std::uint32_t i, Tick now) { changed_[i] = now; }

  /// Removes the entity's component if it has one; true when it did.
  virtual bool remove(Entity e) = 0;

 protected:
  // Appends the bookkeeping of a new component at the end of the dense array.
  void push_entry(Entity e, Tick now) {
    if (e.index >= sparse_.size()) sparse_.resize(std::size_t{e.index} + 1, npos);
    sparse_[e.index] = size();
    dense_.push_back(e);
    added_.push_back(now);
    changed_.push_back(now);
  }
  // Swap-removes the bookkeeping at i; the caller moves the component data the same way.
  void swap_remove_entry(std::uint32_t i) {
    const auto last = size() - 1;
    sparse_[dense_[i].index] = npos;
    if (i != last) {
      dense_[i] = dense_[last];
      added_[i] = added_[last];
      changed_[i] = changed_[last];
      sparse_[dense_[i].index] = i;
    }
    dense_.pop_back();
    added_.pop_back();
    changed_.pop_back();
  }

 private:
  std::vector<std::uint32_t> sparse_;
  std::vector<Entity> dense_;
  std::vector<Tick> added_;
  std::vector<Tick> changed_;
};

/// Components of type T.
template <class T>
class SparseSet final : public StorageBase {
 public:
  T& at(std::uint32_t i) { return data_[i]; }
  const T& at(std::uint32_t i) const { return data_[i]; }

  /// Inserts or replaces; a replaced component counts as changed, a new one as added and changed.
  T& insert(Entity e, T value, Tick now) {
    const auto i = index_of(e);
    if (i != npos) {
      data_[i] = std::move(value);
      mark_changed(i, now);
      return data_[i];
    }
    data_.push_back(std::move(value));
    push_entry(e, now);
    return data_.back();
  }

  bool remove(Entity e) override {
    const auto i = index_of(e);
    if (i == npos) return false;
    if (i != size() - 1) data_[i] = std::move(data_.back());
    data_.pop_back();
    swap_remove_entry(i);
    return true;
  }

 private:
  std::vector<T> data_;
};

}  // namespace engine::ecs
