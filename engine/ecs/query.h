#pragma once
// Queries over component sets: `for (auto [e, pos, vel] : world.query<Position, const
// Velocity>())`.
//
// Terms: `T` yields T& and counts as a change of T for every entity it yields (ask for `const T`
// to only read); `Maybe<T>` yields T* (null when absent); the filters `With<T>`, `Without<T>`,
// `Added<T>` and `Changed<T>` yield nothing. Added and Changed pass what happened since the running
// system (or observer) last ran. The smallest required storage drives the iteration. When every
// driver entity matches (each storage's dense order begins with the driver's, no filter to check),
// every storage is read at the driver's position, so a query over components that were added
// together walks their arrays side by side; otherwise each step looks the other terms up.
//
// While a query exists, structural changes of the world (spawning components, inserting new ones,
// removing, despawning) are held back and applied when the last live query ends, so iterating never
// sees a storage move under it.

#include <algorithm>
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

/// Filter: the entity has a T.
template <class T>
struct With {};
/// Filter: the entity has no T.
template <class T>
struct Without {};
/// Filter: the entity's T was added since the running system last ran.
template <class T>
struct Added {};
/// Filter: the entity's T was added or written since the running system last ran.
template <class T>
struct Changed {};
/// Term: a pointer to the entity's T, null when it has none.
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
constexpr bool is_required =
    QueryTerm<T>::kind != TermKind::Maybe&& QueryTerm<T>::kind != TermKind::Without;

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

  // Raw arrays of one term's storage. The loop reads them from its own copy, so the compiler can
  // keep them in registers instead of reloading them through the storages after every write.
  struct TermView {
    const std::uint32_t* sparse = nullptr;
    std::uint32_t sparse_size = 0;
    const Tick* added = nullptr;
    Tick* changed = nullptr;
    void* data = nullptr;
    bool aligned = false;  // dense positions are the driver's (the driver itself, too)
  };
  struct Scan {
    std::array<TermView, N> views{};
    const Entity* entities = nullptr;
    std::uint32_t size = 0;
    Tick now = 0;
    Tick since_age = 0;           // newer means younger than this: the age of the system's last run
    std::size_t driver_term = N;  // the first term whose storage drives: read without a lookup
    // Entities from this index up lack a required component: below it, a required term's lookup
    // needs no bounds check of its own.
    std::uint32_t required_below = UINT32_MAX;
    bool every_match = false;  // every driver entity matches: no lookup, no filter to check
  };

  // Where an item term reads its component and writes its change tick; a filter has nothing.
  template <class T, bool Items = detail::QueryTerm<T>::kind == detail::TermKind::Fetch ||
                                  detail::QueryTerm<T>::kind == detail::TermKind::Maybe>
  struct Cursor {
    void step() {}
  };
  template <class T>
  struct Cursor<T, true> {
    typename detail::QueryTerm<T>::Component* data = nullptr;  // null: an absent optional
    Tick* changed = nullptr;
    void step() {
      if constexpr (detail::QueryTerm<T>::kind == detail::TermKind::Maybe) {
        if (!data) return;  // an optional term without a storage stays absent
      }
      ++data;
      if constexpr (detail::QueryTerm<T>::writes) ++changed;
    }
  };
  using Cursors = std::tuple<Cursor<Terms>...>;

 public:
  /// (entity, then one item per fetching term in the order written).
  using Item = typename detail::TupleCat<std::tuple<Entity>,
                                         typename detail::QueryTerm<Terms>::Items...>::type;

  Query(World* world, std::array<StorageBase*, N> storages, Tick now, Tick since_age)
      : world_(world) {
    scan_.now = now;
    scan_.since_age = since_age;
    prepare(storages, std::make_index_sequence<N>{});
  }
  ~Query() {
    if (world_) detail::release_query_lock(*world_);
  }
  Query(Query&& other) noexcept
      : world_(std::exchange(other.world_, nullptr)), driver_(other.driver_), scan_(other.scan_) {}
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;
  Query& operator=(Query&&) = delete;

  struct sentinel {};

  // The iterator holds a pointer per item term (and per change tick it writes) and steps them all
  // with its position, so a walk over lined-up storages is a run of increments, as a loop over
  // plain arrays is. A lookup walk stops at every position: it finds the next matching entity and
  // points the cursors at that entity's components, without stepping them first.
  class iterator {
   public:
    using value_type = Item;
    using difference_type = std::ptrdiff_t;
    explicit iterator(const Scan& scan) : scan_(scan) {
      if (scan_.every_match) {
        stop_ = scan_.size;
        aim_lined_up(std::make_index_sequence<N>{});
      } else {
        settle();
      }
    }
    Item operator*() const { return items(scan_, scan_.entities[i_], cursors_); }
    iterator& operator++() {
      if (++i_ == stop_) {
        settle();
      } else {
        step_cursors(std::make_index_sequence<N>{});
      }
      return *this;
    }
    friend bool operator==(const iterator& it, sentinel) { return it.i_ >= it.scan_.size; }

   private:
    // Finds the next match from the current position; a lined-up walk only gets here at its end.
    // Kept inline: out of line, the iterator lives in memory and a lookup walk pays a call for
    // every entity, which doubles its cost.
    [[gnu::always_inline]] void settle() {
      Indices idx{};
      while (i_ < scan_.size &&
             !match(scan_, scan_.entities + i_, static_cast<std::uint32_t>(i_), idx)) {
        ++i_;
      }
      if (i_ >= scan_.size) return;
      cursors_ = cursors_at(scan_, idx);
      stop_ = i_ + 1;
    }
    template <std::size_t... K>
    void aim_lined_up(std::index_sequence<K...>) {
      ((std::get<K>(cursors_) = lined_up_cursor<K>(scan_)), ...);
    }
    template <std::size_t... K>
    void step_cursors(std::index_sequence<K...>) {
      (std::get<K>(cursors_).step(), ...);
    }

    Scan scan_;
    // Sizes, not Tick-sized, so writing a change tick cannot alias them and the loop keeps them in
    // registers.
    std::size_t i_ = 0;
    std::size_t stop_ = 0;  // where the walk next looks entities up
    Cursors cursors_{};
  };

  iterator begin() const { return iterator(scan_); }
  sentinel end() const { return {}; }

  /// Number of matching entities (counts nothing as changed).
  std::size_t count() const {
    if (scan_.every_match) return scan_.size;
    std::size_t n = 0;
    Indices idx{};
    for (std::uint32_t i = 0; i < scan_.size; ++i) n += match(scan_, scan_.entities + i, i, idx);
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
    Indices idx{};
    if (!find(e, idx)) return std::nullopt;
    return items(scan_, e, cursors_at(scan_, idx));
  }
  bool contains(Entity e) const {
    Indices idx{};
    return find(e, idx);
  }

 private:
  template <std::size_t K>
  using Term = detail::QueryTerm<std::tuple_element_t<K, TermList>>;

  template <std::size_t... K>
  void prepare(const std::array<StorageBase*, N>& storages, std::index_sequence<K...>) {
    bool missing = false;
    auto consider = [&](StorageBase* s, bool required) {
      if (!required) return;
      if (!s) {
        missing = true;
      } else if (!driver_ || s->size() < driver_->size()) {
        driver_ = s;
      }
    };
    (consider(storages[K], detail::is_required<std::tuple_element_t<K, TermList>>), ...);
    if (missing) {
      driver_ = nullptr;  // a required component that no entity has: nothing matches
      return;
    }
    (view_of<K>(storages[K]), ...);
    scan_.entities = driver_->entities();
    scan_.size = driver_->size();
    scan_.every_match = (always_matches<K>() && ...);
  }

  // Whether term K passes every driver entity without a lookup or a tick comparison.
  template <std::size_t K>
  bool always_matches() const {
    const TermView& v = scan_.views[K];
    const bool present = v.sparse != nullptr;
    switch (Term<K>::kind) {
      case detail::TermKind::Fetch:
      case detail::TermKind::With:
        return v.aligned;
      case detail::TermKind::Maybe:
        return v.aligned || !present;
      case detail::TermKind::Without:
        return !present;
      default:
        return false;
    }
  }

  template <std::size_t K>
  void view_of(StorageBase* s) {
    if (!s) return;
    TermView& v = scan_.views[K];
    v.sparse = s->sparse_data();
    v.sparse_size = s->sparse_size();
    v.added = s->added_data();
    v.changed = s->changed_data();
    v.data = static_cast<SparseSet<typename Term<K>::Component>*>(s)->data();
    v.aligned = s->leads_with(*driver_);
    if (s == driver_ && scan_.driver_term == N) {
      scan_.driver_term = K;
    } else if (detail::is_required<std::tuple_element_t<K, TermList>>) {
      scan_.required_below = std::min(scan_.required_below, v.sparse_size);
    }
  }

  bool find(Entity e, Indices& idx) const {
    if (!driver_ || !driver_->contains(e)) return false;
    return match(scan_, &e, driver_->index_of(e), idx);
  }

  // Whether the entity passes term K, finding the term's dense position. Only the driver is read
  // at its own position: a flag per lined-up term costs the lookup walk registers it needs.
  template <std::size_t K>
  static bool match_term(const Scan& scan, const Entity* e, std::uint32_t i, std::uint32_t& idx) {
    const TermView& v = scan.views[K];
    if (K == scan.driver_term) {
      idx = i;
    } else if constexpr (detail::is_required<std::tuple_element_t<K, TermList>>) {
      idx = v.sparse[e->index];
    } else {
      const std::uint32_t index = e->index;
      idx = index < v.sparse_size ? v.sparse[index] : StorageBase::npos;
    }
    constexpr auto kind = Term<K>::kind;
    if constexpr (kind == detail::TermKind::Without) {
      return idx == StorageBase::npos;
    } else if constexpr (kind == detail::TermKind::Maybe) {
      return true;
    } else {
      if (idx == StorageBase::npos) return false;
      if constexpr (kind == detail::TermKind::Added) {
        return tick_age(v.added[idx], scan.now) < scan.since_age;
      }
      if constexpr (kind == detail::TermKind::Changed) {
        return tick_age(v.changed[idx], scan.now) < scan.since_age;
      }
      return true;
    }
  }

  static bool match(const Scan& scan, const Entity* e, std::uint32_t i, Indices& idx) {
    if (e->index >= scan.required_below) return false;
    return match_all(scan, e, i, idx, std::make_index_sequence<N>{});
  }
  template <std::size_t... K>
  static bool match_all(const Scan& scan, const Entity* e, std::uint32_t i, Indices& idx,
                        std::index_sequence<K...>) {
    return (match_term<K>(scan, e, i, idx[K]) && ...);
  }

  // Term K's cursor at its storage's dense position `at` (npos: an optional component the entity
  // lacks).
  template <std::size_t K>
  static Cursor<std::tuple_element_t<K, TermList>> cursor_at(const Scan& scan, std::uint32_t at) {
    Cursor<std::tuple_element_t<K, TermList>> c;
    if constexpr (Term<K>::kind == detail::TermKind::Fetch ||
                  Term<K>::kind == detail::TermKind::Maybe) {
      if constexpr (Term<K>::kind == detail::TermKind::Maybe) {
        if (at == StorageBase::npos) return c;  // only an optional term can be missing
      }
      const TermView& v = scan.views[K];
      c.data = static_cast<typename Term<K>::Component*>(v.data) + at;
      c.changed = v.changed + at;
    }
    return c;
  }
  template <std::size_t... K>
  static Cursors cursors_at(const Scan& scan, const Indices& idx, std::index_sequence<K...>) {
    return Cursors(cursor_at<K>(scan, idx[K])...);
  }
  static Cursors cursors_at(const Scan& scan, const Indices& idx) {
    return cursors_at(scan, idx, std::make_index_sequence<N>{});
  }
  // Term K's cursor at the first position when every storage lines up with the driver: an optional
  // term lines up or has no storage at all.
  template <std::size_t K>
  static Cursor<std::tuple_element_t<K, TermList>> lined_up_cursor(const Scan& scan) {
    if constexpr (Term<K>::kind == detail::TermKind::Maybe) {
      if (!scan.views[K].aligned) return cursor_at<K>(scan, StorageBase::npos);
    }
    return cursor_at<K>(scan, 0);
  }

  // The items of term K where its cursor points, counting a written component as changed.
  template <std::size_t K>
  static typename Term<K>::Items item(const Scan& scan, const Cursors& cursors) {
    using Items = typename Term<K>::Items;
    constexpr auto kind = Term<K>::kind;
    const auto& c = std::get<K>(cursors);
    if constexpr (kind == detail::TermKind::Fetch) {
      if constexpr (Term<K>::writes) *c.changed = scan.now;
      return Items(*c.data);
    } else if constexpr (kind == detail::TermKind::Maybe) {
      if constexpr (Term<K>::writes) {
        if (c.data) *c.changed = scan.now;
      }
      return Items(c.data);
    } else {
      return {};
    }
  }
  template <std::size_t... K>
  static Item items(const Scan& scan, Entity e, const Cursors& cursors, std::index_sequence<K...>) {
    return std::tuple_cat(std::tuple<Entity>(e), item<K>(scan, cursors)...);
  }
  static Item items(const Scan& scan, Entity e, const Cursors& cursors) {
    return items(scan, e, cursors, std::make_index_sequence<N>{});
  }

  World* world_;
  StorageBase* driver_ = nullptr;
  Scan scan_;
};

}  // namespace engine::ecs
