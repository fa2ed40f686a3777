#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/ecs/ecs.h"

namespace engine::ecs {
namespace {

struct Pos {
  int x = 0;
};
struct Vel {
  int dx = 0;
};
struct Tag {};

template <class Q>
std::set<Entity> entities_of(Q&& q) {
  std::set<Entity> out;
  for (auto&& item : q) out.insert(std::get<0>(item));
  return out;
}

// ---- entities and queries ----

TEST(EcsEntities, stale_id_never_reaches_the_entity_that_reuses_its_slot) {
  World w;
  const Entity old = w.spawn(Pos{1});
  w.despawn(old);
  const Entity fresh = w.spawn(Pos{2});
  ASSERT_EQ(fresh.index, old.index);
  EXPECT_NE(fresh, old);
  EXPECT_FALSE(w.is_alive(old));
  EXPECT_EQ(w.get<Pos>(old), nullptr);

  w.insert(old, Vel{5});
  w.remove<Pos>(old);
  w.despawn(old);  // already dead: harmless
  EXPECT_TRUE(w.is_alive(fresh));
  EXPECT_EQ(w.get<Pos>(fresh)->x, 2);
  EXPECT_FALSE(w.has<Vel>(fresh));
  EXPECT_EQ(w.entity_count(), 1u);
}

TEST(EcsQuery, terms_and_filters_select_the_right_entities) {
  World w;
  const Entity pv = w.spawn(Pos{1}, Vel{1});
  const Entity p = w.spawn(Pos{2});
  const Entity v = w.spawn(Vel{3});
  const Entity pvt = w.spawn(Pos{4}, Vel{4}, Tag{});

  EXPECT_EQ(entities_of(w.query<Pos>()), (std::set{pv, p, pvt}));
  EXPECT_EQ(entities_of(w.query<const Pos, const Vel>()), (std::set{pv, pvt}));
  EXPECT_EQ(entities_of(w.query<Pos, Without<Vel>>()), (std::set{p}));
  EXPECT_EQ(entities_of(w.query<Vel, With<Tag>>()), (std::set{pvt}));
  EXPECT_EQ(entities_of(w.query<Vel, Without<Pos>>()), (std::set{v}));
  struct NeverUsed {};
  EXPECT_EQ((w.query<Pos, With<NeverUsed>>().count()), 0u);

  int with_vel = 0;
  for (auto [e, pos, vel] : w.query<const Pos, Maybe<const Vel>>()) {
    if (vel) {
      ++with_vel;
      EXPECT_EQ(vel->dx, pos.x);
    }
  }
  EXPECT_EQ(with_vel, 2);

  EXPECT_FALSE(w.query<Pos>().single().has_value());
  auto only = w.query<const Pos, With<Tag>>().single();
  ASSERT_TRUE(only.has_value());
  EXPECT_EQ(std::get<1>(*only).x, 4);
  EXPECT_TRUE((w.query<Pos, Without<Vel>>().get(p).has_value()));
  EXPECT_FALSE((w.query<Pos, Without<Vel>>().get(pv).has_value()));
}

TEST(EcsQuery, writes_through_yielded_references) {
  World w;
  for (int i = 0; i < 5; ++i) w.spawn(Pos{i}, Vel{10});
  for (auto [e, pos, vel] : w.query<Pos, const Vel>()) pos.x += vel.dx;
  int sum = 0;
  for (auto [e, pos] : w.query<const Pos>()) sum += pos.x;
  EXPECT_EQ(sum, 0 + 1 + 2 + 3 + 4 + 50);
}

TEST(EcsQuery, structural_changes_while_iterating_wait_for_the_loop_to_end) {
  World w;
  std::vector<Entity> spawned;
  for (int i = 0; i < 100; ++i) spawned.push_back(w.spawn(Pos{i}));
  int seen = 0;
  for (auto [e, pos] : w.query<const Pos>()) {
    ++seen;
    w.despawn(e);
    w.spawn(Pos{-1}, Vel{});  // would grow the storage being iterated
    EXPECT_TRUE(w.is_alive(e));
  }
  EXPECT_EQ(seen, 100);
  EXPECT_TRUE(
      std::none_of(spawned.begin(), spawned.end(), [&](Entity e) { return w.is_alive(e); }));
  EXPECT_EQ((w.query<Pos, With<Vel>>().count()), 100u);
}

TEST(EcsQuery, storages_in_the_same_order_still_pair_each_entity_with_its_own_components) {
  World w;
  std::vector<Entity> es;
  for (int i = 0; i < 6; ++i) es.push_back(w.spawn(Pos{i}, Vel{i}));
  const Entity pos_only = w.spawn(Pos{100});

  // Each step changes the order of one storage or both; what a query yields must not depend on
  // whether the storages still line up.
  const std::vector<std::pair<const char*, std::function<void()>>> steps = {
      {"spawned together", [] {}},
      {"same size, other order",
       [&] {
         w.remove<Vel>(es[2]);
         w.insert(es[2], Vel{2});
       }},
      {"despawned from both", [&] { w.despawn(es[0]); }},
      {"velocity first", [&] { w.insert(pos_only, Vel{100}); }},
      {"removed from one", [&] { w.remove<Pos>(es[4]); }},
  };
  for (const auto& [name, step] : steps) {
    SCOPED_TRACE(name);
    step();
    std::set<Entity> both;
    for (Entity e : es) {
      if (w.has<Pos>(e) && w.has<Vel>(e)) both.insert(e);
    }
    if (w.has<Vel>(pos_only)) both.insert(pos_only);
    std::set<Entity> seen;
    for (auto [e, pos, vel] : w.query<Pos, const Vel>()) {
      EXPECT_EQ(pos.x, vel.dx) << fmt::format("{}", e);
      seen.insert(e);
    }
    EXPECT_EQ(seen, both);
    EXPECT_EQ((w.query<const Vel, With<Pos>>().count()), both.size());
    for (Entity e : es) {
      const auto item = w.query<const Pos, const Vel>().get(e);
      EXPECT_EQ(item.has_value(), both.count(e) == 1) << fmt::format("{}", e);
      if (item) {
        EXPECT_EQ(std::get<1>(*item).x, std::get<2>(*item).dx) << fmt::format("{}", e);
      }
    }
    for (auto [e, pos, vel] : w.query<const Pos, Maybe<const Vel>>()) {
      if (vel) {
        EXPECT_EQ(pos.x, vel->dx) << fmt::format("{}", e);
      }
      EXPECT_EQ(vel != nullptr, both.count(e) == 1) << fmt::format("{}", e);
    }
  }

  // An entity without the optional component ahead of those with it: their places in the two
  // storages differ by one.
  World gaps;
  gaps.spawn(Pos{0});
  for (int i = 1; i < 4; ++i) gaps.spawn(Pos{i}, Vel{i});
  int with_vel = 0;
  for (auto [e, pos, vel] : gaps.query<const Pos, Maybe<const Vel>>()) {
    if (pos.x == 0) {
      EXPECT_EQ(vel, nullptr);
    } else {
      ASSERT_NE(vel, nullptr) << pos.x;
      EXPECT_EQ(vel->dx, pos.x);
      ++with_vel;
    }
  }
  EXPECT_EQ(with_vel, 3);
}

TEST(EcsQuery, an_entity_past_the_end_of_a_required_storage_does_not_match) {
  // Velocity, the smaller storage, drives; its last entity has an index that the position
  // storage never reached.
  World w;
  const Entity both = w.spawn(Pos{1}, Vel{1});
  w.spawn(Pos{2});
  for (int i = 0; i < 8; ++i) w.spawn(Tag{});
  const Entity far = w.spawn(Vel{3});
  EXPECT_EQ(entities_of(w.query<const Vel, const Pos>()), (std::set{both}));
  EXPECT_EQ(entities_of(w.query<const Vel, Maybe<const Pos>>()), (std::set{both, far}));
  EXPECT_EQ(entities_of(w.query<const Vel, Without<Pos>>()), (std::set{far}));
  EXPECT_FALSE((w.query<const Vel, const Pos>().get(far).has_value()));
}

// ---- change detection ----

TEST(EcsChangeDetection, systems_see_changes_since_their_own_last_run) {
  World w;
  const Entity a = w.spawn(Pos{0});
  SystemState writer("writer"), reader("reader");
  std::vector<std::size_t> changed, added;
  auto read = [&](World& world) {
    changed.push_back(world.query<const Pos, Changed<Pos>>().count());
    added.push_back(world.query<const Pos, Added<Pos>>().count());
  };

  w.run_system(reader, read);  // first run: everything is new
  w.run_system(reader, read);  // nothing happened since
  w.run_system(writer, [&](World& world) { world.get_mut<Pos>(a)->x = 1; });
  w.run_system(reader, read);  // sees the write once
  w.run_system(reader, read);
  w.run_system(writer, [&](World& world) {
    for (auto [e, pos] : world.query<const Pos>()) (void)pos;  // const access is no change
    (void)world.get<Pos>(a);
  });
  w.run_system(reader, read);
  w.run_system(writer, [&](World& world) {
    for (auto [e, pos] : world.query<Pos>()) (void)pos;  // mutable access is
  });
  w.run_system(reader, read);

  EXPECT_EQ(changed, (std::vector<std::size_t>{1, 0, 1, 0, 0, 1}));
  EXPECT_EQ(added, (std::vector<std::size_t>{1, 0, 0, 0, 0, 0}));
}

TEST(EcsChangeDetection, system_does_not_see_its_own_writes_but_sees_its_commands) {
  World w;
  const Entity a = w.spawn(Pos{0});
  SystemState sys("sys");
  std::vector<std::size_t> changed;
  auto body = [&](World& world) {
    changed.push_back(world.query<const Pos, Changed<Pos>>().count());
    world.get_mut<Pos>(a)->x++;
  };
  w.run_system(sys, body);
  w.run_system(sys, body);
  w.run_system(sys, [&](World& world) { world.commands().entity(a).insert(Pos{9}); });
  w.run_system(sys, body);
  EXPECT_EQ(changed, (std::vector<std::size_t>{1, 0, 1}));
}

TEST(EcsChangeDetection, a_loop_that_stops_early_changes_only_the_entities_it_reached) {
  World w;
  for (int i = 0; i < 10; ++i) w.spawn(Pos{i}, Vel{i});
  SystemState writer("writer"), reader("reader");
  std::vector<std::size_t> pos_changed, vel_changed;
  auto read = [&](World& world) {
    pos_changed.push_back(world.query<const Pos, Changed<Pos>>().count());
    vel_changed.push_back(world.query<const Vel, Changed<Vel>>().count());
  };
  w.run_system(reader, read);
  w.run_system(writer, [](World& world) {
    int n = 0;
    for (auto [e, pos, vel] : world.query<Pos, const Vel>()) {
      if (++n > 3) break;
      pos.x += vel.dx;
    }
  });
  w.run_system(reader, read);
  w.run_system(writer, [](World& world) { (void)world.query<Pos, const Vel>().single(); });
  w.run_system(reader, read);
  w.run_system(writer, [](World& world) {
    for (auto [e, pos, vel] : world.query<Pos, const Vel>()) pos.x += vel.dx;
  });
  w.run_system(reader, read);
  // The fourth entity is reached by the loop that stops: its item is taken before the break.
  EXPECT_EQ(pos_changed, (std::vector<std::size_t>{10, 4, 0, 10}));
  EXPECT_EQ(vel_changed, (std::vector<std::size_t>{10, 0, 0, 0}));
}

TEST(EcsChangeDetection, a_written_optional_term_changes_only_the_entities_that_have_it) {
  World w;
  for (int i = 0; i < 6; ++i) {
    const Entity e = w.spawn(Pos{i});
    if (i % 2 == 0) w.insert(e, Vel{i});
  }
  World lined_up;
  for (int i = 0; i < 6; ++i) lined_up.spawn(Pos{i}, Vel{i});
  for (World* world : {&w, &lined_up}) {
    SystemState writer("writer"), reader("reader");
    std::size_t changed = 0;
    auto read = [&](World& wd) { changed = wd.query<const Vel, Changed<Vel>>().count(); };
    world->run_system(reader, read);
    world->run_system(writer, [](World& wd) {
      int n = 0;
      for (auto [e, pos, vel] : wd.query<const Pos, Maybe<Vel>>()) {
        if (++n > 4) break;
        if (vel) vel->dx += 1;
      }
    });
    world->run_system(reader, read);
    // The loop reaches five entities (the fifth item is taken before the break): three of them
    // have a velocity in the mixed world, all five in the lined-up one.
    EXPECT_EQ(changed, world == &w ? 3u : 5u);
  }
}

TEST(EcsChangeDetection, resources_change_through_write_access_or_when_marked) {
  struct Settings {
    int level = 0;
  };
  World w;
  w.insert_resource(Settings{});
  SystemState reader("reader"), writer("writer");
  std::vector<bool> seen;
  auto read = [&](World& world) { seen.push_back(world.resource_changed<Settings>()); };
  w.run_system(reader, read);
  w.run_system(writer, [](World& world) { (void)world.resource<Settings>().level; });
  w.run_system(reader, read);
  w.run_system(writer, [](World& world) { world.resource_mut<Settings>().level = 3; });
  w.run_system(reader, read);
  w.run_system(writer, [](World& world) { world.set_resource_changed<Settings>(); });
  w.run_system(reader, read);
  EXPECT_EQ(seen, (std::vector<bool>{true, false, true, true}));
  EXPECT_EQ(w.resource<Settings>().level, 3);
}

TEST(EcsChangeDetection, survives_the_change_clock_wrapping_around) {
  World w;
  const Entity a = w.spawn(Pos{0});
  SystemState reader("reader"), writer("writer"), idle("idle");
  std::vector<std::size_t> seen;
  auto read = [&](World& world) { seen.push_back(world.query<const Pos, Changed<Pos>>().count()); };
  w.run_system(idle, read);
  w.run_system(reader, read);
  // Far past 2^32 ticks, with the reader running now and then: the old change stays old.
  for (int i = 0; i < 6; ++i) {
    w.advance_change_tick(std::uint64_t{1} << 30);
    w.run_system(reader, read);
  }
  w.run_system(writer, [&](World& world) { world.get_mut<Pos>(a)->x = 1; });
  w.run_system(reader, read);
  w.run_system(reader, read);
  w.run_system(idle, read);  // away for longer than any age: it sees the change
  EXPECT_EQ(seen, (std::vector<std::size_t>{1, 1, 0, 0, 0, 0, 0, 0, 1, 0, 1}));
}

TEST(EcsChangeDetectionDeathTest, missing_required_resource_ends_the_process) {
  struct Absent {};
  World w;
  EXPECT_DEATH((void)w.resource<Absent>(), "required resource");
}

// ---- commands ----

TEST(EcsCommands, applied_in_order_when_the_system_returns) {
  World w;
  SystemState sys("sys");
  Entity spawned;
  w.run_system(sys, [&](World& world) {
    auto cmd = world.commands();
    spawned = cmd.spawn(Pos{1}).insert(Vel{2}).id();
    cmd.entity(spawned).remove<Vel>().insert(Vel{3});
    cmd.insert_resource(Pos{7});
    EXPECT_TRUE(world.is_alive(spawned));       // the id exists at once
    EXPECT_EQ(world.query<Pos>().count(), 0u);  // the components wait for the sync point
    EXPECT_FALSE(world.has_resource<Pos>());
  });
  EXPECT_EQ(w.get<Pos>(spawned)->x, 1);
  EXPECT_EQ(w.get<Vel>(spawned)->dx, 3);
  EXPECT_EQ(w.resource<Pos>().x, 7);
}

TEST(EcsCommands, on_dead_entities_are_harmless) {
  World w;
  const Entity e = w.spawn(Pos{});
  SystemState sys("sys");
  w.run_system(sys, [&](World& world) {
    world.commands().entity(e).despawn();
    world.commands().entity(e).despawn().insert(Vel{}).set_parent(world.spawn_empty());
  });
  EXPECT_FALSE(w.is_alive(e));
  EXPECT_EQ(w.query<Vel>().count(), 0u);
}

TEST(EcsLocals, each_system_keeps_its_own) {
  World w;
  SystemState a("a"), b("b");
  auto count = [](World& world) { ++world.local<int>(); };
  for (int i = 0; i < 3; ++i) w.run_system(a, count);
  w.run_system(b, count);
  int in_a = 0, in_b = 0;
  w.run_system(a, [&](World& world) { in_a = world.local<int>(); });
  w.run_system(b, [&](World& world) { in_b = world.local<int>(); });
  EXPECT_EQ(in_a, 3);
  EXPECT_EQ(in_b, 1);
}

// ---- hierarchy ----

TEST(EcsHierarchy, despawn_takes_the_whole_subtree_and_detaches_it) {
  World w;
  const Entity root = w.spawn(Tag{});
  const Entity panel = w.spawn(Pos{}, Parent(root));
  const Entity bar = w.spawn(Pos{}, Parent(panel));
  const Entity icon = w.spawn(Pos{}, Parent(bar));
  const Entity sibling = w.spawn(Pos{}, Parent(root));
  ASSERT_EQ(std::vector<Entity>(w.children_of(root).begin(), w.children_of(root).end()),
            (std::vector{panel, sibling}));

  w.despawn(panel);
  EXPECT_FALSE(w.is_alive(panel));
  EXPECT_FALSE(w.is_alive(bar));
  EXPECT_FALSE(w.is_alive(icon));
  EXPECT_TRUE(w.is_alive(sibling));
  EXPECT_EQ(std::vector<Entity>(w.children_of(root).begin(), w.children_of(root).end()),
            (std::vector{sibling}));
  EXPECT_EQ(w.entity_count(), 2u);

  w.despawn_descendants(root);
  EXPECT_TRUE(w.is_alive(root));
  EXPECT_FALSE(w.is_alive(sibling));
  EXPECT_FALSE(w.has<Children>(root));
}

TEST(EcsHierarchy, reparenting_moves_the_child_and_refuses_cycles) {
  World w;
  const Entity a = w.spawn();
  const Entity b = w.spawn();
  const Entity c = w.spawn();
  ASSERT_TRUE(w.set_parent(b, a));
  ASSERT_TRUE(w.set_parent(c, b));

  struct Case {
    Entity child, parent;
    EcsError::Kind kind;
  };
  const Entity dead = w.spawn();
  w.despawn(dead);
  for (const Case& k :
       {Case{a, c, EcsError::Kind::Cycle}, Case{a, a, EcsError::Kind::SelfParent},
        Case{dead, a, EcsError::Kind::DeadEntity}, Case{a, dead, EcsError::Kind::DeadEntity}}) {
    auto done = w.set_parent(k.child, k.parent);
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().kind, k.kind) << done.error().text;
  }

  ASSERT_TRUE(w.set_parent(c, a));
  EXPECT_EQ(w.parent_of(c), a);
  EXPECT_FALSE(w.has<Children>(b));  // its last child left
  EXPECT_EQ(w.children_of(a).size(), 2u);
  w.remove<Parent>(c);
  EXPECT_FALSE(w.parent_of(c).has_value());
  EXPECT_EQ(w.children_of(a).size(), 1u);
}

// ---- messages ----

struct Ping {
  int n = 0;
};

std::vector<int> drain(World& w, SystemState& reader) {
  std::vector<int> out;
  w.run_system(reader, [&](World& world) {
    for (const Ping& p : world.read_messages<Ping>()) out.push_back(p.n);
  });
  return out;
}

TEST(EcsMessages, each_reader_sees_each_message_once_within_two_updates) {
  World w;
  w.add_message<Ping>();
  SystemState fast("fast"), slow("slow"), late("late");
  w.write_message(Ping{1});
  w.update_messages();
  w.write_message(Ping{2});
  EXPECT_EQ(drain(w, fast), (std::vector{1, 2}));
  EXPECT_EQ(drain(w, fast), (std::vector<int>{}));
  w.update_messages();  // 1 is dropped, 2 is kept one more update
  w.write_message(Ping{3});
  EXPECT_EQ(drain(w, slow), (std::vector{2, 3}));
  EXPECT_EQ(drain(w, fast), (std::vector{3}));
  w.update_messages();
  w.update_messages();
  EXPECT_EQ(drain(w, late), (std::vector<int>{}));  // everything aged out
  EXPECT_TRUE(w.messages<Ping>()->empty());
}

TEST(EcsMessages, written_while_reading_are_seen_by_the_next_read) {
  World w;
  SystemState reader("reader");
  w.write_message(Ping{1});  // writing registers the type
  std::vector<int> first;
  w.run_system(reader, [&](World& world) {
    for (const Ping& p : world.read_messages<Ping>()) {
      first.push_back(p.n);
      for (int i = 0; i < 50; ++i) world.write_message(Ping{p.n + 1});  // forces reallocation
    }
  });
  EXPECT_EQ(first, (std::vector{1}));
  EXPECT_EQ(drain(w, reader).size(), 50u);
}

// ---- triggers and observers ----

struct Open {
  int id = 0;
};
struct Opened {};
struct Press {
  static constexpr bool bubbles = true;
};

TEST(EcsTriggers, observers_run_at_once_in_the_order_added) {
  World w;
  std::vector<std::string> log;
  w.add_observer([&](Trigger<Open> t, World&) { log.push_back("first " + std::to_string(t->id)); });
  w.add_observer([&](Trigger<Open> t) { log.push_back("second " + std::to_string(t->id)); });
  w.trigger(Open{7});
  log.push_back("after");
  EXPECT_EQ(log, (std::vector<std::string>{"first 7", "second 7", "after"}));
}

TEST(EcsTriggers, nested_trigger_runs_after_the_raising_observer_and_its_commands) {
  World w;
  std::vector<std::string> log;
  w.add_observer([&](Trigger<Open>, World& world) {
    world.commands().spawn(Tag{});
    world.trigger(Opened{});
    log.push_back("open A done");
  });
  w.add_observer([&](Trigger<Open>, World&) { log.push_back("open B"); });
  w.add_observer([&](Trigger<Opened>, World& world) {
    log.push_back("opened sees " + std::to_string(world.query<Tag>().count()) + " tag");
  });
  w.trigger(Open{});
  EXPECT_EQ(log, (std::vector<std::string>{"open A done", "opened sees 1 tag", "open B"}));
}

TEST(EcsTriggers, queued_triggers_run_in_queue_order_at_the_sync_point) {
  World w;
  std::vector<std::string> log;
  w.add_observer([&](Trigger<Open> t, World& world) {
    log.push_back("open " + std::to_string(t->id));
    world.trigger(Opened{});
  });
  w.add_observer([&](Trigger<Opened>, World&) { log.push_back("opened"); });
  SystemState sys("sys");
  w.run_system(sys, [&](World& world) {
    world.commands().trigger(Open{1}).trigger(Open{2});
    log.push_back("system done");
  });
  EXPECT_EQ(log, (std::vector<std::string>{"system done", "open 1", "opened", "open 2", "opened"}));
}

TEST(EcsTriggers, targeted_trigger_bubbles_up_until_stopped_then_reaches_global_observers) {
  World w;
  const Entity root = w.spawn();
  const Entity bar = w.spawn(Parent(root));
  const Entity button = w.spawn(Parent(bar));
  std::vector<std::string> log;
  auto note = [&](const char* who) {
    return [&log, who](Trigger<Press> t, World&) {
      log.push_back(fmt::format("{} at {} from {}", who, t.target(), t.original_target()));
    };
  };
  w.observe(button, note("button"));
  w.observe(root, note("root"));
  w.add_observer(note("global"));
  w.trigger_targets(Press{}, button);
  EXPECT_EQ(log, (std::vector<std::string>{fmt::format("button at {} from {}", button, button),
                                           fmt::format("root at {} from {}", root, button),
                                           fmt::format("global at {} from {}", button, button)}));

  log.clear();
  w.observe(bar, [&](Trigger<Press> t, World&) {
    log.push_back("bar stops");
    t.propagate(false);
  });
  w.trigger_targets(Press{}, button);
  EXPECT_EQ(log.size(), 3u);
  EXPECT_EQ(log[1], "bar stops");

  log.clear();
  w.observe(bar, [&](Trigger<Open>, World&) { log.push_back("bar open"); });
  w.trigger_targets(Open{}, button);  // Open does not bubble
  EXPECT_TRUE(log.empty());
}

TEST(EcsTriggers, entity_observers_go_with_their_entity) {
  World w;
  const Entity e = w.spawn();
  int runs = 0;
  w.observe(e, [&](Trigger<Open>, World&) { ++runs; });
  w.despawn(e);
  const Entity reused = w.spawn();
  ASSERT_EQ(reused.index, e.index);
  w.trigger_targets(Open{}, reused);
  w.trigger_targets(Open{}, e);
  EXPECT_EQ(runs, 0);
}

TEST(EcsTriggers, observer_removed_during_dispatch_does_not_run) {
  World w;
  std::vector<int> log;
  ObserverId second;
  w.add_observer([&](Trigger<Open>, World& world) {
    log.push_back(1);
    world.remove_observer(second);
    world.add_observer([&](Trigger<Open>, World&) { log.push_back(3); });
  });
  second = w.add_observer([&](Trigger<Open>, World&) { log.push_back(2); });
  w.trigger(Open{});
  EXPECT_EQ(log, (std::vector{1}));
  w.trigger(Open{});
  EXPECT_EQ(log, (std::vector{1, 1, 3}));
}

TEST(EcsTriggers, endless_raising_is_cut_off_instead_of_overflowing_the_stack) {
  World w;
  int runs = 0;
  w.add_observer([&](Trigger<Open>, World& world) {
    ++runs;
    world.commands().trigger(Open{});
  });
  w.trigger(Open{});
  EXPECT_GT(runs, 1);
  EXPECT_LE(runs, 200);
}

}  // namespace
}  // namespace engine::ecs
