#pragma once
// The application: a world, the plugins that filled it, the schedules, and the runner that drives
// frames. `app.update()` runs one frame (the start-up schedules before the first); `app.run()`
// hands the app to its runner, which by default updates until an AppExit message was written.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "engine/app/plugin.h"
#include "engine/app/schedule.h"
#include "engine/ecs/ecs.h"

namespace engine::app {

/// The exit request: a message that ends the loop after the frame in which it was written.
struct AppExit {
  std::uint8_t code = 0;

  static constexpr AppExit success() { return AppExit{0}; }
  /// A failure; code 0 is not a failure and becomes 1.
  static constexpr AppExit error(std::uint8_t code = 1) {
    return AppExit{code == 0 ? std::uint8_t{1} : code};
  }
  constexpr bool is_success() const { return code == 0; }
  friend constexpr bool operator==(AppExit, AppExit) = default;
};

/// Drives an app's frames until it asks to exit; returns the exit.
using Runner = std::function<AppExit(class App&)>;

/// One engine application.
class App {
 public:
  App();
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  ecs::World& world() { return world_; }

  // ---- plugins ----

  /// Adds plugins and plugin groups in order and builds each at once. A plugin whose type was
  /// added before is refused and logged; try_add_plugins returns the refusals instead.
  template <class... Ps>
  App& add_plugins(Ps&&... plugins) {
    if (auto done = try_add_plugins(std::forward<Ps>(plugins)...); !done) {
      log_error(done.error());
    }
    return *this;
  }
  template <class... Ps>
  tl::expected<void, AppError> try_add_plugins(Ps&&... plugins) {
    std::vector<AppError> errors;
    (add_one(std::forward<Ps>(plugins), errors), ...);
    return combine(std::move(errors));
  }
  template <class P>
  bool is_plugin_added() const {
    return is_plugin_added(typeid(P));
  }
  /// Names of the plugins in the order they were added (a plugin before those its build adds).
  std::vector<std::string> plugin_names() const;

  // ---- world set-up ----

  template <class R>
  App& insert_resource(R value) {
    world_.insert_resource(std::move(value));
    return *this;
  }
  template <class R>
  App& init_resource() {
    world_.init_resource<R>();
    return *this;
  }
  template <class T>
  App& add_message() {
    world_.add_message<T>();
    return *this;
  }
  /// Adds systems (callables or SystemConfig) to a schedule, in the order given.
  template <class... Ss>
  App& add_systems(ScheduleLabel label, Ss&&... systems) {
    Schedule& s = schedule(label);
    (s.add(SystemConfig(std::forward<Ss>(systems))), ...);
    return *this;
  }
  template <class F>
  App& add_observer(F&& fn) {
    world_.add_observer(std::forward<F>(fn));
    return *this;
  }

  // ---- schedules ----

  /// The schedule with this label, made empty when it does not exist yet.
  Schedule& schedule(ScheduleLabel label);
  /// Puts a schedule into every frame, right after an existing frame schedule.
  App& add_frame_schedule_after(ScheduleLabel existing, ScheduleLabel added);
  /// Puts a schedule into every frame, right before an existing frame schedule.
  App& add_frame_schedule_before(ScheduleLabel existing, ScheduleLabel added);
  void run_schedule(ScheduleLabel label);

  // ---- running ----

  /// Runs every plugin's finish step once (update and run do it when needed).
  void finish();
  /// One frame: the start-up schedules before the first, then First to Last.
  void update();
  /// The exit requested in the last two frames, an error taking precedence over success.
  std::optional<AppExit> should_exit() const;
  App& set_runner(Runner runner);
  /// Hands the app to its runner and returns the exit it ended with.
  AppExit run();

 private:
  struct PluginRecord {
    std::type_index type;
    std::unique_ptr<Plugin> plugin;
  };

  template <class P>
  void add_one(P&& plugin, std::vector<AppError>& errors) {
    if constexpr (is_plugin_group_v<P>) {
      add_group(PluginGroup(std::move(plugin)), errors);
    } else {
      static_assert(is_plugin_v<P>, "add_plugins takes plugins and plugin groups");
      using T = std::decay_t<P>;
      add_boxed(typeid(T), std::make_unique<T>(std::forward<P>(plugin)), errors);
    }
  }
  void add_group(PluginGroup group, std::vector<AppError>& errors);
  void add_boxed(std::type_index type, std::unique_ptr<Plugin> plugin,
                 std::vector<AppError>& errors);
  bool is_plugin_added(std::type_index type) const;
  static tl::expected<void, AppError> combine(std::vector<AppError> errors);
  static void log_error(const AppError& error);

  ecs::World world_;
  std::vector<PluginRecord> plugins_;
  std::size_t finished_plugins_ = 0;
  bool finishing_ = false;
  bool finished_ = false;
  bool started_ = false;
  std::map<std::string, Schedule, std::less<>> schedules_;
  std::vector<ScheduleLabel> startup_order_;
  std::vector<ScheduleLabel> frame_order_;
  Runner runner_;
};

/// The default runner: updates until an exit is requested, without pacing.
AppExit run_until_exit(App& app);

}  // namespace engine::app
