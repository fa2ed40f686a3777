#pragma once
// The service objects the UI holds by handle: each lives in an `OpaqueObject` (the value, its
// lock, its creation stamp), and each type has one `HandleTable` from handle to count and object.

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "native_core/bridge/fair_rw_lock.h"
#include "native_core/wire/codec.h"
#include "native_core/wire/handle.h"

namespace native_core::bridge {

/// The name of an opaque type in failure texts; specialized for each bridged type.
template <class T>
inline constexpr std::string_view opaque_type_name = "object";

/// One process-wide counter for every type: fixes the order in which objects are locked.
std::uint64_t next_creation_stamp();

/// A service object with its lock.
template <class T>
struct OpaqueObject {
  explicit OpaqueObject(T v) : value(std::move(v)), stamp(next_creation_stamp()) {}
  T value;
  FairRwLock lock;
  const std::uint64_t stamp;
};

/// The last handle number before the numbering starts again at 1.
inline constexpr std::uint64_t kLastHandle = 0x7FFFFFD0;

/// Handle → {count of the UI's references, object}, for one type.
template <class T>
class HandleTable {
 public:
  /// The table of the type; made at first use, never destroyed.
  static HandleTable& global() {
    static auto* table = new HandleTable();
    return *table;
  }

  explicit HandleTable(std::uint64_t first = 1) : next_(first) {}

  /// Registers a new object with count 1. A number still in use after the numbering has
  /// wrapped is skipped, so one number never names two live objects.
  std::uint64_t create(T value) {
    auto object = std::make_shared<OpaqueObject<T>>(std::move(value));
    std::unique_lock lock(mutex_);
    std::uint64_t id = take_next();
    while (entries_.contains(id)) id = take_next();
    entries_.emplace(id, Entry{1, std::move(object)});
    return id;
  }

  /// The object, or null when the handle names none; the count is unchanged.
  std::shared_ptr<OpaqueObject<T>> lookup(std::uint64_t id) const {
    std::shared_lock lock(mutex_);
    auto it = entries_.find(id);
    return it == entries_.end() ? nullptr : it->second.object;
  }

  /// One more reference of the UI; false (nothing changed) when the handle names no object or
  /// its count cannot grow.
  bool retain(std::uint64_t id) {
    std::unique_lock lock(mutex_);
    auto it = entries_.find(id);
    if (it == entries_.end() || it->second.count == std::numeric_limits<std::int32_t>::max()) {
      return false;
    }
    ++it->second.count;
    return true;
  }

  /// One reference fewer; at 0 the entry goes. False (nothing changed) for an unknown handle.
  bool release(std::uint64_t id) {
    std::shared_ptr<OpaqueObject<T>> dropped;
    {
      std::unique_lock lock(mutex_);
      auto it = entries_.find(id);
      if (it == entries_.end()) return false;
      if (--it->second.count > 0) return true;
      dropped = std::move(it->second.object);
      entries_.erase(it);
    }
    // The object (and the service in it) goes here, outside the table lock, unless a running
    // call still holds it.
    return true;
  }

  std::optional<std::int32_t> count(std::uint64_t id) const {
    std::shared_lock lock(mutex_);
    auto it = entries_.find(id);
    if (it == entries_.end()) return std::nullopt;
    return it->second.count;
  }

  /// For tests: the number the next creation tries first.
  void restart_numbering_at(std::uint64_t next) {
    std::unique_lock lock(mutex_);
    next_ = next;
  }

  std::size_t size() const {
    std::shared_lock lock(mutex_);
    return entries_.size();
  }

 private:
  struct Entry {
    std::int32_t count;
    std::shared_ptr<OpaqueObject<T>> object;
  };

  std::uint64_t take_next() {
    const std::uint64_t id = next_;
    next_ = id < kLastHandle ? id + 1 : 1;
    return id;
  }

  mutable std::shared_mutex mutex_;
  std::unordered_map<std::uint64_t, Entry> entries_;
  std::uint64_t next_;
};

/// A result that is a new service object: registered in its table when the result is encoded,
/// which moves the value out (a result is encoded once).
template <class T>
struct NewHandle {
  mutable T value;
};

template <class T>
constexpr std::int32_t size_hint() {
  return static_cast<std::int32_t>(sizeof(OpaqueObject<T>));
}

}  // namespace native_core::bridge

namespace native_core::wire {

template <class T>
struct Wire<bridge::NewHandle<T>> {
  static void encode(WireWriter& w, const bridge::NewHandle<T>& handle) {
    w.write_fixed(bridge::HandleTable<T>::global().create(std::move(handle.value)));
    w.write_fixed(bridge::size_hint<T>());
  }
};

template <class T>
struct MinSize<bridge::NewHandle<T>> : std::integral_constant<std::size_t, 12> {};

}  // namespace native_core::wire
