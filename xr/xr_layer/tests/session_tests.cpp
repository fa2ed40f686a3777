#include "xr/xr_layer/session.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/transform/transform.h"

namespace xr_layer {
namespace {

using engine::ecs::Entity;
using engine::ecs::World;
namespace app = engine::app;

// Every request message the session vocabulary carries, as seen by one reader in Last.
struct Requests {
  std::vector<std::string> seen;
};

template <class M>
void note_all(World& w, const char* name) {
  for (const auto& m : w.read_messages<M>()) {
    (void)m;
    w.resource_mut<Requests>().seen.emplace_back(name);
  }
}

void collect_requests(World& w) {
  note_all<XrCreateSessionMessage>(w, "create");
  note_all<XrBeginSessionMessage>(w, "begin");
  note_all<XrEndSessionMessage>(w, "end");
  note_all<XrDestroySessionMessage>(w, "destroy");
  note_all<XrRequestExitMessage>(w, "exit");
}

struct SessionApp : app::App {
  SessionApp() {
    add_plugins(engine::transform::TransformPlugin{}, XrSessionPlugin{true});
    init_resource<Requests>();
    add_systems(app::Last, collect_requests);
  }
  const std::vector<std::string>& seen() { return world().resource<Requests>().seen; }
  void change_state(XrState s) {
    world().insert_resource(s);
    world().write_message(XrStateChanged{s});
  }
};

TEST(XrSessionSchedules, xr_first_runs_after_start_up_and_before_first) {
  SessionApp app;
  std::vector<std::string> order;
  app.add_systems(app::Startup, [&](World&) { order.push_back("startup"); });
  app.add_systems(XrFirst, [&](World&) { order.push_back("xr_first"); });
  app.add_systems(app::First, [&](World&) { order.push_back("first"); });
  app.update();
  EXPECT_EQ(order, (std::vector<std::string>{"startup", "xr_first", "first"}));
}

TEST(XrSessionSchedules, first_sets_run_in_chain_whatever_order_systems_were_added) {
  SessionApp app;
  std::vector<std::string> order;
  auto noting = [&](const char* name) {
    return app::system([&order, name](World&) { order.emplace_back(name); });
  };
  app.add_systems(XrFirst, in_set(noting("frame_loop"), XrFirstSet::FrameLoop),
                  in_set(noting("session"), XrFirstSet::SessionStateUpdateEvents),
                  in_set(noting("poll"), XrFirstSet::Poll),
                  in_set(noting("cleanup"), XrFirstSet::Cleanup));
  app.update();
  EXPECT_EQ(order, (std::vector<std::string>{"poll", "session", "cleanup", "frame_loop"}));
}

TEST(XrSessionAutoHandling, available_at_start_asks_for_a_session_in_the_first_frame) {
  SessionApp app;
  app.change_state(XrState::available());
  app.update();
  EXPECT_EQ(app.seen(), (std::vector<std::string>{"create"}));
}

TEST(XrSessionAutoHandling, each_state_change_leads_to_its_request) {
  struct Case {
    const char* name;
    std::vector<XrState> states;        // written in one frame, in this order
    std::vector<std::string> requests;  // in the collector's order: create, begin, end, destroy
  };
  const std::vector<Case> cases = {
      {"ready begins", {XrState::ready()}, {"begin"}},
      {"stopping ends", {XrState::stopping()}, {"end"}},
      {"three running states ask nothing",
       {XrState::running(), XrState::running(), XrState::running()},
       {}},
      {"idle and unavailable ask nothing", {XrState::idle(), XrState::unavailable()}, {}},
      {"exit blocks the restart", {XrState::exiting(false), XrState::available()}, {"destroy"}},
      {"loss allows the restart",
       {XrState::exiting(true), XrState::available()},
       {"create", "destroy"}},
      {"a later loss lifts the block",
       {XrState::exiting(false), XrState::exiting(true), XrState::available()},
       {"create", "destroy", "destroy"}},
  };
  for (const auto& c : cases) {
    SessionApp app;
    for (const auto& s : c.states) app.change_state(s);
    app.update();
    EXPECT_EQ(app.seen(), c.requests) << c.name;
  }
}

TEST(XrSessionConditions, conditions_follow_the_state) {
  struct Case {
    std::optional<XrState> state;
    bool available, created, running, exiting_lost;
  };
  const std::vector<Case> cases = {
      {std::nullopt, false, false, false, false},
      {XrState::unavailable(), false, false, false, false},
      {XrState::available(), true, false, false, false},
      {XrState::idle(), true, true, false, false},
      {XrState::running(), true, true, true, false},
      {XrState::exiting(false), true, true, false, false},
      {XrState::exiting(true), true, true, false, true},
  };
  const auto exiting_lost = state_equals(XrState::exiting(true));
  for (const auto& c : cases) {
    World world;
    if (c.state) world.insert_resource(*c.state);
    const int tag = c.state ? static_cast<int>(c.state->tag) : -1;
    EXPECT_EQ(session_available(world), c.available) << tag;
    EXPECT_EQ(session_created(world), c.created) << tag;
    EXPECT_EQ(session_running(world), c.running) << tag;
    EXPECT_EQ(exiting_lost(world), c.exiting_lost) << tag;
  }
}

TEST(XrSessionExit, app_exit_asks_the_runtime_only_while_a_session_exists) {
  for (const auto& [state, expected] : std::vector<std::pair<XrState, std::vector<std::string>>>{
           {XrState::available(), {}}, {XrState::running(), {"exit"}}}) {
    SessionApp app;
    app.world().insert_resource(state);
    app.world().write_message(app::AppExit::success());
    app.update();
    EXPECT_EQ(app.seen(), expected) << static_cast<int>(state.tag);
  }
}

TEST(XrTrackingRoot, tracker_without_children_moves_under_the_root) {
  SessionApp app;
  World& w = app.world();
  const Entity root = w.resource<TrackingRootRes>().entity;
  const Entity old_parent = w.spawn(engine::transform::Transform{});
  const Entity lone = w.spawn();
  const Entity parented = w.spawn();
  (void)w.set_parent(parented, old_parent);
  const Entity with_child = w.spawn();
  (void)w.set_parent(w.spawn(), with_child);
  for (const Entity e : {lone, parented, with_child}) insert_xr_tracker(w, e);
  app.update();
  EXPECT_EQ(w.parent_of(lone), root);
  EXPECT_EQ(w.parent_of(parented), root);
  EXPECT_EQ(w.parent_of(with_child), std::nullopt);
  EXPECT_TRUE(w.has<engine::transform::Transform>(lone));
}

TEST(XrTrackingRoot, root_transform_follows_the_one_root_and_freezes_with_two) {
  SessionApp app;
  World& w = app.world();
  const Entity root = w.resource<TrackingRootRes>().entity;
  w.get_mut<engine::transform::Transform>(root)->translation = {1.0f, 2.0f, 3.0f};
  app.update();
  EXPECT_EQ(glm::vec3(w.resource<XrRootTransform>().matrix[3]), glm::vec3(1.0f, 2.0f, 3.0f));

  w.spawn(XrTrackingRoot{}, engine::transform::Transform{}, engine::transform::GlobalTransform{});
  w.get_mut<engine::transform::Transform>(root)->translation = {4.0f, 5.0f, 6.0f};
  app.update();
  EXPECT_EQ(glm::vec3(w.resource<XrRootTransform>().matrix[3]), glm::vec3(1.0f, 2.0f, 3.0f));
}

}  // namespace
}  // namespace xr_layer
