#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/app/app.h"
#include "engine/app/frame_wake.h"
#include "engine/app/runner.h"
#include "shared/test_support/log_capture.h"

namespace engine::app {
namespace {

using ecs::World;

// Lines written by plugins and systems, in the order things happened.
struct Journal {
  std::vector<std::string> lines;
};

void note(World& w, std::string line) {
  w.resource_mut<Journal>().lines.push_back(std::move(line));
}

const std::vector<std::string>& lines(App& app) { return app.world().resource<Journal>().lines; }

template <char Id>
struct Noter : Plugin {
  explicit Noter(std::string v = "") : variant(std::move(v)) {}
  void build(App& app) override { note(app.world(), std::string("build ") + Id + variant); }
  void finish(App& app) override { note(app.world(), std::string("finish ") + Id); }
  std::string variant;
};
using A = Noter<'A'>;
using B = Noter<'B'>;
using C = Noter<'C'>;
using X = Noter<'X'>;
using Y = Noter<'Y'>;
using Z = Noter<'Z'>;

struct AbcGroup : PluginGroup {
  AbcGroup() : PluginGroup("AbcGroup") { add(A{}).add(B{}).add(C{}); }
};

struct JournalApp : App {
  JournalApp() { insert_resource(Journal{}); }
};

// ---- plugins ----

struct AddsB : Plugin {
  void build(App& app) override {
    note(app.world(), "build AddsB");
    app.add_plugins(B{});
  }
};

TEST(AppPlugins, build_on_add_finish_once_after_all_are_built_and_refuse_duplicates) {
  JournalApp app;
  ASSERT_TRUE(app.try_add_plugins(A{}, AddsB{}));
  auto again = app.try_add_plugins(A{"again"}, C{});
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().kind, AppError::Kind::DuplicatePlugin);
  EXPECT_NE(again.error().text.find("Noter<(char)65>"), std::string::npos) << again.error().text;
  app.add_plugins(B{});  // refused and logged

  app.update();
  app.update();
  EXPECT_EQ(lines(app), (std::vector<std::string>{"build A", "build AddsB", "build B", "build C",
                                                  "finish A", "finish B", "finish C"}));
  EXPECT_TRUE(app.is_plugin_added<AddsB>());
  EXPECT_FALSE(app.is_plugin_added<X>());
}

// The engine's loggers are the process's module loggers: what the log file and a capture see.
TEST(AppPlugins, a_refused_plugin_is_logged_with_every_other_module) {
  test_support::LogCapture capture;
  JournalApp app;
  app.add_plugins(A{});
  app.add_plugins(A{"again"});
  const auto lines = capture.of("engine::app");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines.front().rfind("error|", 0), 0u) << lines.front();
  EXPECT_NE(lines.front().find("Noter<(char)65>"), std::string::npos) << lines.front();
}

TEST(AppPlugins, group_edits_decide_members_and_order) {
  struct Case {
    const char* what;
    PluginGroup (*edit)();
    std::vector<std::string> built;
  };
  const Case cases[] = {
      {"as is", [] { return PluginGroup(AbcGroup{}); }, {"build A", "build B", "build C"}},
      {"set keeps the place",
       [] { return PluginGroup(AbcGroup{}.set(B{"'"})); },
       {"build A", "build B'", "build C"}},
      {"disable", [] { return PluginGroup(AbcGroup{}.disable<A>()); }, {"build B", "build C"}},
      {"disable then enable",
       [] { return PluginGroup(AbcGroup{}.disable<A>().enable<A>()); },
       {"build A", "build B", "build C"}},
      {"before and after",
       [] { return PluginGroup(AbcGroup{}.add_before<B>(X{}).add_after<B>(Y{}).add(Z{})); },
       {"build A", "build X", "build B", "build Y", "build C", "build Z"}},
      {"around a disabled member keeps its place",
       [] { return PluginGroup(AbcGroup{}.disable<B>().add_before<B>(X{}).add_after<X>(Y{})); },
       {"build A", "build X", "build Y", "build C"}},
      {"a nested group",
       [] {
         return PluginGroup(
             AbcGroup{}.disable<C>().add_group(PluginGroup("XY").add(X{}).add(Y{}).disable<X>()));
       },
       {"build A", "build B", "build Y"}},
  };
  for (const Case& k : cases) {
    JournalApp app;
    EXPECT_TRUE(app.try_add_plugins(k.edit())) << k.what;
    EXPECT_EQ(lines(app), k.built) << k.what;
  }
}

TEST(AppPlugins, edits_of_non_members_are_reported_and_the_rest_is_added) {
  JournalApp app;
  auto done = app.try_add_plugins(
      AbcGroup{}.set(X{}).disable<Y>().add_before<Z>(Y{}).add(A{"twice"}).disable<C>());
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().kind, AppError::Kind::NotAGroupMember);
  for (const char* edit : {"set of", "disable of", "add_before of", "already a member"}) {
    EXPECT_NE(done.error().text.find(edit), std::string::npos) << done.error().text;
  }
  EXPECT_EQ(lines(app), (std::vector<std::string>{"build A", "build B"}));
}

// ---- schedules and systems ----

TEST(AppSchedules, startup_runs_once_then_every_frame_in_order) {
  JournalApp app;
  for (ScheduleLabel label :
       {Last, Update, PostStartup, First, PreUpdate, Startup, PostUpdate, PreStartup}) {
    app.add_systems(label, [label](World& w) { note(w, std::string(label.name)); });
  }
  app.update();
  app.update();
  EXPECT_EQ(lines(app),
            (std::vector<std::string>{"PreStartup", "Startup", "PostStartup", "First", "PreUpdate",
                                      "Update", "PostUpdate", "Last", "First", "PreUpdate",
                                      "Update", "PostUpdate", "Last"}));
}

void sys_a(World& w) { note(w, "a"); }
void sys_b(World& w) { note(w, "b"); }
void sys_c(World& w) { note(w, "c"); }

TEST(AppSchedules, insertion_order_unless_before_or_after_says_otherwise) {
  JournalApp app;
  app.add_systems(Update, sys_a, system(sys_b).before(sys_a), system(sys_c).after("d"),
                  system([](World& w) { note(w, "d"); }).named("d"),
                  system([](World& w) { note(w, "e"); }).after("nobody"));
  app.update();
  EXPECT_EQ(lines(app), (std::vector<std::string>{"b", "a", "d", "c", "e"}));
}

TEST(AppSchedules, cycle_falls_back_to_insertion_order_and_still_runs_every_system) {
  JournalApp app;
  app.add_systems(Update, system(sys_a).after(sys_b), system(sys_b).after(sys_a), sys_c);
  EXPECT_EQ(app.schedule(Update).size(), 3u);
  app.update();
  EXPECT_EQ(lines(app), (std::vector<std::string>{"c", "a", "b"}));
}

TEST(AppSchedules, custom_frame_schedule_runs_in_its_place) {
  constexpr ScheduleLabel Extract{"Extract"};
  JournalApp app;
  app.add_frame_schedule_after(PostUpdate, Extract);
  app.add_systems(Last, sys_c);
  app.add_systems(Extract, sys_b);
  app.add_systems(PostUpdate, sys_a);
  app.update();
  EXPECT_EQ(lines(app), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(AppSchedules, schedule_put_before_first_runs_after_start_up_and_ahead_of_first) {
  constexpr ScheduleLabel Head{"Head"};
  JournalApp app;
  app.add_frame_schedule_before(First, Head);
  app.add_systems(First, sys_b);
  app.add_systems(Head, sys_a);
  app.add_systems(Startup, sys_c);
  app.update();
  app.update();
  EXPECT_EQ(lines(app), (std::vector<std::string>{"c", "a", "b", "a", "b"}));
}

TEST(AppSchedules, commands_of_one_system_are_visible_to_the_next) {
  struct Marker {};
  App app;
  std::size_t seen_inside = 99, seen_next = 99;
  app.add_systems(
      Update,
      [&](World& w) {
        w.commands().spawn(Marker{});
        seen_inside = w.query<Marker>().count();
      },
      [&](World& w) { seen_next = w.query<Marker>().count(); });
  app.update();
  EXPECT_EQ(seen_inside, 0u);
  EXPECT_EQ(seen_next, 1u);
}

TEST(AppSchedules, changes_are_seen_across_frames_by_earlier_systems) {
  struct Counter {
    int n = 0;
  };
  App app;
  app.world().spawn(Counter{});
  std::vector<std::size_t> seen;
  // The reader runs before the writer: it sees last frame's write, once.
  app.add_systems(PreUpdate, [&](World& w) {
    seen.push_back(w.query<const Counter, ecs::Changed<Counter>>().count());
  });
  app.add_systems(Update, system([](World& w) {
                            for (auto [e, c] : w.query<Counter>()) ++c.n;
                          }).run_if([](World& w) { return w.local<int>()++ == 1; }));
  for (int i = 0; i < 4; ++i) app.update();
  EXPECT_EQ(seen, (std::vector<std::size_t>{1, 0, 1, 0}));
}

// ---- run conditions ----

TEST(AppRunConditions, gate_systems_frame_by_frame) {
  struct Flag {
    bool on = false;
  };
  struct Poke {};
  JournalApp app;
  app.insert_resource(Flag{});
  app.add_systems(Update, system(sys_a).run_if([](World& w) { return w.resource<Flag>().on; }),
                  system(sys_b).run_if(not_([](World& w) { return w.resource<Flag>().on; })),
                  system(sys_c).run_if(run_once()), system([](World& w) {
                                                      note(w, "flag changed");
                                                    }).run_if(resource_changed<Flag>()),
                  system([](World& w) {
                    for (const Poke& p : w.read_messages<Poke>()) {
                      (void)p;
                      note(w, "poke read");
                    }
                  }).run_if(on_message<Poke>()));

  app.update();
  EXPECT_EQ(lines(app), (std::vector<std::string>{"b", "c", "flag changed"}));
  app.world().resource_mut<Journal>().lines.clear();

  app.world().resource_mut<Flag>().on = true;
  app.world().write_message(Poke{});
  app.update();
  app.update();
  EXPECT_EQ(lines(app), (std::vector<std::string>{"a", "flag changed", "poke read", "a"}));
}

// ---- messages through frames ----

TEST(AppMessages, written_in_one_frame_are_read_in_the_next_then_dropped) {
  struct Note {
    int frame;
  };
  App app;
  std::vector<std::vector<int>> early_reads;
  int frame = 0;
  app.add_message<Note>();
  app.add_systems(PreUpdate, [&](World& w) {
    std::vector<int> got;
    for (const Note& n : w.read_messages<Note>()) got.push_back(n.frame);
    early_reads.push_back(got);
  });
  app.add_systems(Update, [&](World& w) {
    if (frame == 0) w.write_message(Note{frame});
    ++frame;
  });
  for (int i = 0; i < 3; ++i) app.update();
  EXPECT_EQ(early_reads, (std::vector<std::vector<int>>{{}, {0}, {}}));
  EXPECT_TRUE(app.world().messages<Note>()->empty());
}

// ---- exit ----

TEST(AppExitRequests, the_loop_ends_after_the_frame_that_asked_and_prefers_an_error) {
  JournalApp app;
  app.add_systems(Update, [](World& w) {
    auto& frames = w.local<int>();
    if (++frames == 3) {
      w.write_message(AppExit::success());
      w.write_message(AppExit::error(4));
      w.write_message(AppExit::success());
    }
  });
  app.add_systems(Last, [](World& w) { note(w, "last"); });
  EXPECT_EQ(app.run(), AppExit::error(4));
  EXPECT_EQ(lines(app).size(), 3u);  // the asking frame still ran to its end
  EXPECT_EQ(AppExit::error(0), AppExit::error(1));
}

TEST(AppExitRequests, runners_loop_or_run_once) {
  struct Case {
    ScheduleRunnerPlugin runner;
    int exit_at;
    int frames;
    AppExit result;
  };
  const Case cases[] = {
      {ScheduleRunnerPlugin::run_once(), 0, 1, AppExit::success()},
      {ScheduleRunnerPlugin::run_once(), 1, 1, AppExit::error(2)},
      {ScheduleRunnerPlugin::run_loop(), 5, 5, AppExit::error(2)},
      {ScheduleRunnerPlugin::run_loop(std::chrono::milliseconds(1)), 2, 2, AppExit::error(2)},
  };
  for (const Case& k : cases) {
    App app;
    int frames = 0;
    app.add_plugins(ScheduleRunnerPlugin(k.runner));
    app.add_systems(Update, [&, at = k.exit_at](World& w) {
      if (++frames == at) w.write_message(AppExit::error(2));
    });
    EXPECT_EQ(app.run(), k.result);
    EXPECT_EQ(frames, k.frames);
  }
}

// An idle limit far beyond what the frames below need: reaching it means a wake-up was missed.
constexpr auto kLongIdle = std::chrono::seconds(10);

TEST(AppExitRequests, woken_loop_runs_a_frame_per_notify) {
  using namespace std::chrono_literals;
  App app;
  app.add_plugins(ScheduleRunnerPlugin::run_loop_woken(kLongIdle));
  ASSERT_TRUE(app.world().has_resource<FrameWake>());
  const FrameWake wake = app.world().resource<FrameWake>();
  std::atomic<int> frames = 0;
  app.add_systems(Update, [&](World& w) {
    if (++frames == 4) w.write_message(AppExit::success());
  });
  std::jthread notifier([&, notify = wake.notifier()](std::stop_token stop) {
    for (int seen = 0; seen < 4 && !stop.stop_requested();) {
      // The next notify only once the frame it woke has run, so no two of them merge.
      if (frames.load() > seen) {
        ++seen;
        notify();
      }
      std::this_thread::sleep_for(1ms);
    }
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(app.run(), AppExit::success());
  EXPECT_LT(std::chrono::steady_clock::now() - start, kLongIdle);
  EXPECT_EQ(frames.load(), 4);
}

TEST(AppExitRequests, woken_loop_notified_during_a_frame_runs_the_next_one_at_once) {
  App app;
  app.add_plugins(ScheduleRunnerPlugin::run_loop_woken(kLongIdle));
  int frames = 0;
  app.add_systems(Update, [&](World& w) {
    // Work that arrives while a frame runs is not slept over.
    if (++frames < 3) w.resource<FrameWake>().notify();
    if (frames == 3) w.write_message(AppExit::success());
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(app.run(), AppExit::success());
  EXPECT_LT(std::chrono::steady_clock::now() - start, kLongIdle);
  EXPECT_EQ(frames, 3);
}

TEST(AppExitRequests, woken_loop_without_a_notify_sleeps_out_its_idle_limit) {
  App app;
  app.add_plugins(ScheduleRunnerPlugin::run_loop_woken(std::chrono::milliseconds(50)));
  int frames = 0;
  app.add_systems(Update, [&](World& w) {
    if (++frames == 3) w.write_message(AppExit::success());
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(app.run(), AppExit::success());
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
}

TEST(AppExitRequests, asked_during_startup_ends_after_the_first_frame) {
  App app;
  int frames = 0;
  app.add_systems(Startup, [](World& w) { w.write_message(AppExit::success()); });
  app.add_systems(Update, [&](World&) { ++frames; });
  EXPECT_EQ(app.run(), AppExit::success());
  EXPECT_EQ(frames, 1);
}

}  // namespace
}  // namespace engine::app
