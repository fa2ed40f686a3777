#pragma once
// Queries over component sets: `for (auto [e, pos, vel] : world.query<Position, const Velocity>())`.
//
// Terms: `T` yields T& and counts as a change of T for every entity it yields (ask for `const T`
// to only read); `Maybe<T>` yields T* (null when absent); the filters `With<T>`, `Without<T>`,
// `Added<T>` and `Changed<T>` yield nothing. Added and Changed compare with the tick at which the
// running system (or observer) last ran. The smallest required storage drives the iteration.
//
// While a query exists, structural changes of the world (spawning components, inserting new ones,
// removing, despawning) are held back and applied when the last live query ends, so iterating never
// sees a storage move under it.

#include <array>
#include <cstdint>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "engine/ecs/entity.h"
#include "engine/ecs/storage.h"

namespace engine::ecs {

class World;

template <class T>
struct With {};
template <class T>
struct Without {};
template <class T>
struct Added {};
template <class T>
struct Changed {};
template <class T>
struct Maybe {};

namespace detail {

void release_query_lock(World& world);

enum class TermKind { Fetch, Maybe, With, Without, Added, Changed };

template <class T>
struct QueryTerm {
  static constexpr TermKind kind = TermKind::Fetch;
  using Component = std::remove_const_t<T>;
  using Items = std::tuple<T&>;
  static constexpr bool writes = !std::is_const_v<T>;
};
template <class T>
struct QueryTerm<Maybe<T>> {
  static constexpr TermKind kind = TermKind::Maybe;
  using Component = std::remove_const_t<T>;
  using Items = std::tuple<T*>;
  static constexpr bool writes = !std::is_const_v<T>;
};
template <class T, TermKind K>
struct FilterTerm {
  static constexpr TermKind kind = K;
  using Component = std::remove_const_t<T>;
  using Items = std::tuple<>;
  static constexpr bool writes = false;
};
template <class T>
struct QueryTerm<With<T>> : FilterTerm<T, TermKind::With> {};
template <class T>
struct QueryTerm<Without<T>> : FilterTerm<T, TermKind::Without> {};
template <class T>
struct QueryTerm<Added<T>> : FilterTerm<T, TermKind::Added> {};
template <class T>
struct QueryTerm<Changed<T>> : FilterTerm<T, TermKind::Changed> {};

template <class T>
constexpr bool is_required = QueryTerm<T>::kind != TermKind::Maybe &&
                             QueryTerm<T>::kind != TermKind::Without;

template <class... Tuples>
struct TupleCat;
template <class... A>
struct TupleCat<std::tuple<A...>> {
  using type = std::tuple<A...>;
};
template <class... A, class... B, class... Rest>
struct TupleCat<std::tuple<A...>, std::tuple<B...>, Rest...>
    : TupleCat<std::tuple<A..., B...>, Rest...> {};

}  // namespace detail

/// A view of the entities that match Terms, holding the world's structural changes back while it
/// lives. Made by World::query.
template <class... Terms>
class Query {
  static_assert(sizeof...(Terms) > 0, "a query needs at least one term");
  static_assert((detail::is_required<Terms> || ...),
                "a query needs a term that requires a component (T, With, Added or Changed)");
  static constexpr std::size_t N = sizeof...(Terms);
  using Indices = std::array<std::uint32_t, N>;
  using TermList = std::tuple<Terms...>;

 public:
  /// (entity, then one item per fetching term in the order written).
  using Item = typename detail::TupleCat<std::tuple<Entity>,
                                         typename detail::QueryTerm<Terms>::Items...>::type;

  Query(World* world, std::array<StorageBase*, N> storages, Tick last_run, Tick now)
      : world_(world), storages_(storages), last_run_(last_run), now_(now) {
    pick_driver(std::make_index_sequence<N>{});
  }
  ~Query() {
    if (world_) detail::release_query_lock(*world_);
  }
  Query(Query&& other) noexcept
      : world_(std::exchange(other.world_, nullptr)), storages_(other.storages_),
        driver_(other.driver_), last_run_(other.last_run_), now_(other.now_) {}
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;
  Query& operator=(Query&&) = delete;

  struct sentinel {};

  class iterator {
   public:
    using value_type = Item;
    using difference_type = std::ptrdiff_t;
    iterator(const Query* q, std::uint32_t end) : q_(q), end_(end) {
      if (q_->driver_) entities_ = q_->driver_->entities();
      settle();
    }
    Item operator*() const { return q_->fetch(entities_[i_], i_, idx_); }
    iterator& operator++() {
      ++i_;
      settle();
      return *this;
    }
    friend bool operator==(const iterator& it, sentinel) { return it.i_ >= it.end_; }

   private:
    void settle() {
      while (i_ < end_ && !q_->match(entities_[i_], i_, idx_)) ++i_;
    }
    const Query* q_;
    const Entity* entities_ = nullptr;
    std::uint32_t i_ = 0;
    std::uint32_t end_;
    Indices idx_{};
  };

  iterator begin() const { return iterator(this, driver_ ? driver_->size() : 0); }
  sentinel end() const { return {}; }

  /// Number of matching entities (counts nothing as changed).
  std::size_t count() const {
    std::size_t n = 0;
    for (iterator it = begin(); !(it == end()); ++it) ++n;
    return n;
  }
  bool empty() const { return begin() == end(); }

  /// The match when exactly one entity matches; nothing when none or several do.
  std::optional<Item> single() const {
    iterator it = begin();
    if (it == end()) return std::nullopt;
    iterator next = it;
    ++next;
    if (!(next == end())) return std::nullopt;
    return *it;
  }

  /// The items of one entity when it matches.
  std::optional<Item> get(Entity e) const {
    if (!driver_ || !driver_->contains(e)) return std::nullopt;
    Indices idx{};
    const auto i = driver_->index_of(e);
    if (!match(e, i, idx)) return std::nullopt;
    return fetch(e, i, idx);
  }
  bool contains(Entity e) const {
    if (!driver_ || !driver_->contains(e)) return false;
    Indices idx{};
    return match(e, driver_->index_of(e), idx);
  }

 private:
  template <std::size_t K>
  using Term = detail::QueryTerm<std::tuple_element_t<K, TermList>>;
  template <std::size_t K>
  using Storage = SparseSet<typename Term<K>::Component>;

  template <std::size_t... K>
  void pick_driver(std::index_sequence<K...>) {
    bool missing = false;
    auto consider = [&](StorageBase* s, bool required) {
      if (!required) return;
      if (!s) {
        missing = true;
      } else if (!driver_ || s->size() < driver_->size()) {
        driver_ = s;
      }
    };
    (consider(storages_[K], detail::is_required<std::tuple_element_t<K, TermList>>), ...);
    if (missing) driver_ = nullptr;  // a required component that no entity has: nothing matches
  }

  template <std::size_t K>
  bool match_term(Entity e, std::uint32_t i, std::uint32_t& idx) const {
    StorageBase* s = storages_[K];
    constexpr auto kind = Term<K>::kind;
    if constexpr (kind == detail::TermKind::Without) {
      return !s || s->index_of(e) == StorageBase::npos;
    } else if constexpr (kind == detail::TermKind::Maybe) {
      idx = !s ? StorageBase::npos : (s == driver_ ? i : s->index_of(e));
      return true;
    } else {
      idx = s == driver_ ? i : s->index_of(e);
      if (idx == StorageBase::npos) return false;
      if constexpr (kind == detail::TermKind::Added) return s->added_tick(idx) > last_run_;
      if constexpr (kind == detail::TermKind::Changed) return s->changed_tick(idx) > last_run_;
      return true;
    }
  }

  bool match(Entity e, std::uint32_t i, Indices& idx) const {
    return match_all(e, i, idx, std::make_index_sequence<N>{});
  }
  template <std::size_t... K>
  bool match_all(Entity e, std::uint32_t i, Indices& idx, std::index_sequence<K...>) const {
    return (match_term<K>(e, i, idx[K]) && ...);
  }

  template <std::size_t K>
  typename Term<K>::Items fetch_term(std::uint32_t idx) const {
    constexpr auto kind = Term<K>::kind;
    auto* s = static_cast<Storage<K>*>(storages_[K]);
    if constexpr (kind == detail::TermKind::Fetch) {
      if constexpr (Term<K>::writes) s->mark_changed(idx, now_);
      return typename Term<K>::Items(s->at(idx));
    } else if constexpr (kind == detail::TermKind::Maybe) {
      if (idx == StorageBase::npos) return typename Term<K>::Items(nullptr);
      if constexpr (Term<K>::writes) s->mark_changed(idx, now_);
      return typename Term<K>::Items(&s->at(idx));
    } else {
      return {};
    }
  }

  Item fetch(Entity e, std::uint32_t, const Indices& idx) const {
    return fetch_all(e, idx, std::make_index_sequence<N>{});
  }
  template <std::size_t... K>
  Item fetch_all(Entity e, const Indices& idx, std::index_sequence<K...>) const {
    return std::tuple_cat(std::tuple<Entity>(e), fetch_term<K>(idx[K])...);
  }

  World* world_;
  std::array<StorageBase*, N> storages_;
  StorageBase* driver_ = nullptr;
  Tick last_run_;
  Tick now_;
};

}  // namespace engine::ecs
