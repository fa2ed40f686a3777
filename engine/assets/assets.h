#pragma once
// Typed assets: Assets<T> stores the values, Handle<T> is a ref-counted reference to one of them.
// When the last handle of an asset is dropped (on any thread), the asset is freed at the next
// asset update; Added, Modified, Unused and Removed arrive as AssetEvent<T> messages.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/app/app.h"

namespace engine::assets {

/// Names one asset of type T without keeping it alive. 0 is no asset.
template <class T>
struct AssetId {
  std::uint64_t value = 0;
  friend bool operator==(AssetId, AssetId) = default;
};

namespace detail {

// Ids whose last handle went away, waiting for the next asset update. Shared with the handles,
// which may be dropped on other threads and may outlive the store.
struct DropQueue {
  std::mutex mutex;
  std::vector<std::uint64_t> ids;
};

struct HandleSlot {
  HandleSlot(std::uint64_t i, std::shared_ptr<DropQueue> q) : id(i), drops(std::move(q)) {}
  ~HandleSlot() {
    std::lock_guard lock(drops->mutex);
    drops->ids.push_back(id);
  }
  std::uint64_t id;
  std::shared_ptr<DropQueue> drops;
};

}  // namespace detail

/// A strong reference: the asset lives while a copy of one of its handles does.
template <class T>
class Handle {
 public:
  Handle() = default;

  AssetId<T> id() const { return AssetId<T>{slot_ ? slot_->id : 0}; }
  bool valid() const { return slot_ != nullptr; }
  explicit operator bool() const { return valid(); }
  friend bool operator==(const Handle& a, const Handle& b) { return a.id() == b.id(); }

 private:
  template <class>
  friend class Assets;
  explicit Handle(std::shared_ptr<detail::HandleSlot> slot) : slot_(std::move(slot)) {}
  std::shared_ptr<detail::HandleSlot> slot_;
};

/// What happened to an asset.
template <class T>
struct AssetEvent {
  enum class Kind { Added, Modified, Unused, Removed };
  Kind kind;
  AssetId<T> id;
  friend bool operator==(const AssetEvent&, const AssetEvent&) = default;
};

/// The assets of type T (a resource; see init_asset).
template <class T>
class Assets {
 public:
  Assets() : drops_(std::make_shared<detail::DropQueue>()) {}

  Handle<T> add(T asset) {
    const std::uint64_t id = next_id_++;
    auto slot = std::make_shared<detail::HandleSlot>(id, drops_);
    entries_.emplace(id, Entry{std::move(asset), slot});
    events_.push_back({AssetEvent<T>::Kind::Added, AssetId<T>{id}});
    return Handle<T>(std::move(slot));
  }

  const T* get(AssetId<T> id) const {
    auto it = entries_.find(id.value);
    return it == entries_.end() ? nullptr : &it->second.value;
  }
  const T* get(const Handle<T>& h) const { return get(h.id()); }
  /// Write access; reported as Modified.
  T* get_mut(AssetId<T> id) {
    auto it = entries_.find(id.value);
    if (it == entries_.end()) return nullptr;
    events_.push_back({AssetEvent<T>::Kind::Modified, id});
    return &it->second.value;
  }
  T* get_mut(const Handle<T>& h) { return get_mut(h.id()); }
  bool contains(AssetId<T> id) const { return entries_.count(id.value) > 0; }

  /// Another strong handle to a stored asset that still has one.
  std::optional<Handle<T>> strong_handle(AssetId<T> id) const {
    auto it = entries_.find(id.value);
    if (it == entries_.end()) return std::nullopt;
    auto slot = it->second.slot.lock();
    if (!slot) return std::nullopt;
    return Handle<T>(std::move(slot));
  }

  /// Takes the asset out now, whatever handles still name it (they then find nothing).
  std::optional<T> remove(AssetId<T> id) {
    auto it = entries_.find(id.value);
    if (it == entries_.end()) return std::nullopt;
    T value = std::move(it->second.value);
    entries_.erase(it);
    events_.push_back({AssetEvent<T>::Kind::Removed, id});
    return value;
  }

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  /// Calls fn(id, asset) for every asset, in no fixed order.
  template <class F>
  void for_each(F&& fn) const {
    for (const auto& [id, entry] : entries_) fn(AssetId<T>{id}, entry.value);
  }

  /// Whether track() has events to hand out or dropped handles to look at.
  bool has_pending() const {
    if (!events_.empty()) return true;
    std::lock_guard lock(drops_->mutex);
    return !drops_->ids.empty();
  }

  /// Frees the assets whose handles are all gone and hands out the events collected since the
  /// last call, oldest first.
  std::vector<AssetEvent<T>> track() {
    std::vector<std::uint64_t> dropped;
    {
      std::lock_guard lock(drops_->mutex);
      dropped.swap(drops_->ids);
    }
    for (std::uint64_t id : dropped) {
      auto it = entries_.find(id);
      // A slot dies only when every handle did; an entry made later under another id stays.
      if (it == entries_.end() || !it->second.slot.expired()) continue;
      entries_.erase(it);
      events_.push_back({AssetEvent<T>::Kind::Unused, AssetId<T>{id}});
      events_.push_back({AssetEvent<T>::Kind::Removed, AssetId<T>{id}});
    }
    return std::exchange(events_, {});
  }

 private:
  struct Entry {
    T value;
    std::weak_ptr<detail::HandleSlot> slot;
  };
  std::unordered_map<std::uint64_t, Entry> entries_;
  std::shared_ptr<detail::DropQueue> drops_;
  std::vector<AssetEvent<T>> events_;
  std::uint64_t next_id_ = 1;
};

/// Writes the asset events of T and frees its unused assets; added by init_asset in Last.
template <class T>
void track_assets(ecs::World& world) {
  const auto* peek = world.get_resource<Assets<T>>();
  // Write access (a change of the store) only when there is something to hand out or free.
  if (!peek || !peek->has_pending()) return;
  auto events = world.get_resource_mut<Assets<T>>()->track();
  for (auto& e : events) world.write_message(std::move(e));
}

/// Registers the asset type T: the Assets<T> resource, its events and its tracking system.
template <class T>
app::App& init_asset(app::App& app) {
  if (app.world().has_resource<Assets<T>>()) return app;
  app.init_resource<Assets<T>>();
  app.add_message<AssetEvent<T>>();
  app.add_systems(app::Last, track_assets<T>);
  return app;
}

}  // namespace engine::assets

template <class T>
struct std::hash<engine::assets::AssetId<T>> {
  std::size_t operator()(engine::assets::AssetId<T> id) const noexcept {
    return std::hash<std::uint64_t>{}(id.value);
  }
};
template <class T>
struct std::hash<engine::assets::Handle<T>> {
  std::size_t operator()(const engine::assets::Handle<T>& h) const noexcept {
    return std::hash<std::uint64_t>{}(h.id().value);
  }
};
