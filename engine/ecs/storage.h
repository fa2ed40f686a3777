#pragma once
// Per-type component storage: a sparse set. Components of one type sit packed in a dense array
// (iterated without gaps); a sparse array maps an entity index to its dense position.

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/ecs/entity.h"

namespace engine::ecs {

/// A moment of the world's change clock, as stored beside each component: the low 32 bits of the
/// world's 64-bit clock. Ticks are compared by age (now − tick, wrapping), and the world keeps
/// every stored age below max_tick_age + tick_clamp_interval < 2^32, so wrapping never confuses
/// them.
using Tick = std::uint32_t;
inline constexpr Tick max_tick_age = Tick{1} << 31;
inline constexpr Tick tick_clamp_interval = Tick{1} << 30;

/// Age of `tick` seen from `now`.
constexpr Tick tick_age(Tick tick, Tick now) { return static_cast<Tick>(now - tick); }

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

  // Raw arrays for the query loop, valid until the next structural change.
  const std::uint32_t* sparse_data() const { return sparse_.data(); }
  std::uint32_t sparse_size() const { return static_cast<std::uint32_t>(sparse_.size()); }
  const Tick* added_data() const { return added_.data(); }
  Tick* changed_data() { return changed_.data(); }

  /// Whether this storage's dense array begins with the entities of `lead`, in the same order: a
  /// query driven by `lead` then reads this storage at the driver's own dense position, without a
  /// sparse lookup. Storages filled and emptied together keep this; the answer is remembered until
  /// either order changes, so a query over an unchanged world pays nothing for it.
  bool leads_with(const StorageBase& lead) const {
    if (&lead == this) return true;
    if (lead.size() > size()) return false;
    auto memo = std::find_if(order_memos_.begin(), order_memos_.end(),
                             [&](const OrderMemo& m) { return m.lead == &lead; });
    if (memo == order_memos_.end()) memo = order_memos_.insert(memo, OrderMemo{&lead});
    if (memo->own_order != order_ || memo->lead_order != lead.order_) {
      memo->own_order = order_;
      memo->lead_order = lead.order_;
      memo->same = std::equal(lead.dense_.begin(), lead.dense_.end(), dense_.begin());
    }
    return memo->same;
  }

  Tick added_tick(std::uint32_t i) const { return added_[i]; }
  Tick changed_tick(std::uint32_t i) const { return changed_[i]; }
  void mark_changed(std::uint32_t i, Tick now) { changed_[i] = now; }

  /// Removes the entity's component if it has one; true when it did.
  virtual bool remove(Entity e) = 0;

  /// Makes ticks older than max_tick_age exactly that old, so their age never wraps.
  void clamp_ticks(Tick now) {
    for (auto* ticks : {&added_, &changed_}) {
      for (Tick& t : *ticks) {
        if (tick_age(t, now) > max_tick_age) t = static_cast<Tick>(now - max_tick_age);
      }
    }
  }

 protected:
  // Appends the bookkeeping of a new component at the end of the dense array.
  void push_entry(Entity e, Tick now) {
    if (e.index >= sparse_.size()) sparse_.resize(std::size_t{e.index} + 1, npos);
    sparse_[e.index] = size();
    dense_.push_back(e);
    ++order_;
    added_.push_back(now);
    changed_.push_back(now);
  }
  // Swap-removes the bookkeeping at i; the caller moves the component data the same way.
  void swap_remove_entry(std::uint32_t i) {
    const auto last = size() - 1;
    ++order_;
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
  // What leads_with found for one lead, and the orders it looked at.
  struct OrderMemo {
    const StorageBase* lead = nullptr;
    std::uint64_t own_order = 0;
    std::uint64_t lead_order = 0;
    bool same = false;
  };

  std::vector<std::uint32_t> sparse_;
  std::vector<Entity> dense_;
  std::vector<Tick> added_;
  std::vector<Tick> changed_;
  std::uint64_t order_ = 1;  // moves on with every change of the dense order
  mutable std::vector<OrderMemo> order_memos_;
};

/// Components of type T.
template <class T>
class SparseSet final : public StorageBase {
 public:
  T* data() { return data_.data(); }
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
