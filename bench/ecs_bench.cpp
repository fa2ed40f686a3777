// Iterating 100,000 entities with two components through a world query, against the same loop
// over plain vectors of structs. The query runs as a system, so every pass writes fresh change
// ticks, as it does frame after frame in an app. `ecs_query_vs_plain` runs both passes in turn
// and reports `vs_plain`: how many plain passes one query pass costs, in thread CPU time, so a
// busy machine slows both alike.

#include <time.h>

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

void move_plain(std::vector<Position>& positions, const std::vector<Velocity>& velocities) {
  for (std::size_t i = 0; i < positions.size(); ++i) {
    positions[i].x += velocities[i].x * dt;
    positions[i].y += velocities[i].y * dt;
    positions[i].z += velocities[i].z * dt;
  }
}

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
    move_plain(positions, velocities);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * entity_count);
}
BENCHMARK(plain_vectors);

double thread_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void ecs_query_vs_plain(benchmark::State& state) {
  engine::ecs::World world;
  for (int i = 0; i < entity_count; ++i) world.spawn(Position{}, Velocity{});
  engine::ecs::SystemState system("move");
  std::vector<Position> positions(entity_count);
  std::vector<Velocity> velocities(entity_count);
  double query_seconds = 0;
  double plain_seconds = 0;
  for (auto _ : state) {
    const double start = thread_seconds();
    world.run_system(system, move_all);
    benchmark::ClobberMemory();
    const double between = thread_seconds();
    move_plain(positions, velocities);
    benchmark::ClobberMemory();
    query_seconds += between - start;
    plain_seconds += thread_seconds() - between;
  }
  state.counters["vs_plain"] = plain_seconds > 0 ? query_seconds / plain_seconds : 0.0;
}
BENCHMARK(ecs_query_vs_plain);

}  // namespace

BENCHMARK_MAIN();
