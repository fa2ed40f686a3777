// Iterating 100,000 entities with two components through a world query, against the same loop
// over plain vectors of structs. The query runs as a system, so every pass writes fresh change
// ticks, as it does frame after frame in an app.

#include <vector>

#include <benchmark/benchmark.h>

#include "engine/ecs/ecs.h"

namespace {

constexpr int entity_count = 100'000;
constexpr float dt = 1.0f / 60.0f;

struct Position {
  float x = 0, y = 0, z = 0;
};
struct Velocity {
  float x = 1, y = 2, z = 3;
};

void move_all(engine::ecs::World& world) {
  for (auto [e, p, v] : world.query<Position, const Velocity>()) {
    p.x += v.x * dt;
    p.y += v.y * dt;
    p.z += v.z * dt;
  }
}

void ecs_query(benchmark::State& state) {
  engine::ecs::World world;
  for (int i = 0; i < entity_count; ++i) world.spawn(Position{}, Velocity{});
  engine::ecs::SystemState system("move");
  for (auto _ : state) {
    world.run_system(system, move_all);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * entity_count);
}
BENCHMARK(ecs_query);

// The same, with every other entity also carrying a third component the loop does not ask for,
// and a quarter of them lacking the velocity: the storages no longer line up.
void ecs_query_mixed(benchmark::State& state) {
  struct Other {
    int n = 0;
  };
  engine::ecs::World world;
  for (int i = 0; i < entity_count; ++i) {
    auto e = world.spawn(Position{});
    if (i % 4 != 0) world.insert(e, Velocity{});
    if (i % 2 == 0) world.insert(e, Other{});
  }
  engine::ecs::SystemState system("move");
  for (auto _ : state) {
    world.run_system(system, move_all);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * entity_count * 3 / 4);
}
BENCHMARK(ecs_query_mixed);

void plain_vectors(benchmark::State& state) {
  std::vector<Position> positions(entity_count);
  std::vector<Velocity> velocities(entity_count);
  for (auto _ : state) {
    for (std::size_t i = 0; i < positions.size(); ++i) {
      positions[i].x += velocities[i].x * dt;
      positions[i].y += velocities[i].y * dt;
      positions[i].z += velocities[i].z * dt;
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * entity_count);
}
BENCHMARK(plain_vectors);

}  // namespace

BENCHMARK_MAIN();
