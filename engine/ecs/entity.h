#pragma once
// Entity ids: an index into the world's slots plus the generation of that slot, so an id kept after
// its entity was despawned never reaches the entity that later reuses the slot.

#include <compare>
#include <cstdint>
#include <functional>

#include <fmt/format.h>

namespace engine::ecs {

/// One entity of a world: slot index and generation.
struct Entity {
  std::uint32_t index = UINT32_MAX;
  std::uint32_t generation = 0;

  /// An id that no world ever hands out; stands for "no entity yet".
  static constexpr Entity placeholder() { return Entity{}; }

  constexpr std::uint64_t bits() const { return (std::uint64_t{generation} << 32) | index; }
  static constexpr Entity from_bits(std::uint64_t bits) {
    return Entity{static_cast<std::uint32_t>(bits), static_cast<std::uint32_t>(bits >> 32)};
  }

  friend constexpr bool operator==(Entity, Entity) = default;
  friend constexpr auto operator<=>(Entity a, Entity b) { return a.bits() <=> b.bits(); }
};

}  // namespace engine::ecs

template <>
struct std::hash<engine::ecs::Entity> {
  std::size_t operator()(engine::ecs::Entity e) const noexcept {
    return std::hash<std::uint64_t>{}(e.bits());
  }
};

/// Written as "12v3" (index, generation), the placeholder as "placeholder".
template <>
struct fmt::formatter<engine::ecs::Entity> : fmt::formatter<std::string_view> {
  template <class Ctx>
  auto format(engine::ecs::Entity e, Ctx& ctx) const {
    if (e == engine::ecs::Entity::placeholder()) {
      return fmt::format_to(ctx.out(), "placeholder");
    }
    return fmt::format_to(ctx.out(), "{}v{}", e.index, e.generation);
  }
};
