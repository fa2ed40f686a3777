#include "engine/app/app.h"

#include <algorithm>

#include <fmt/ranges.h>

#include "engine/ecs/log.h"

namespace engine::app {

namespace {

spdlog::logger& log() {
  static const auto logger = ecs::module_logger("engine::app");
  return *logger;
}

}  // namespace

App::App()
    : startup_order_{PreStartup, Startup, PostStartup},
      frame_order_{First, PreUpdate, Update, PostUpdate, Last},
      runner_(run_until_exit) {
  for (auto label : startup_order_) schedule(label);
  for (auto label : frame_order_) schedule(label);
  world_.add_message<AppExit>();
  // Ages every message type at the start of each frame, so a message written anywhere in a frame
  // is still there for the systems of the next one.
  schedule(First).add(system([](ecs::World& w) { w.update_messages(); }).named("update_messages"));
}

App::~App() = default;

// ---- plugins ----

void App::add_group(PluginGroup group, std::vector<AppError>& errors) {
  for (auto& error : group.errors_) errors.push_back(std::move(error));
  for (auto& entry : group.entries_) {
    if (entry.enabled) add_boxed(entry.type, std::move(entry.plugin), errors);
  }
}

void App::add_boxed(std::type_index type, std::unique_ptr<Plugin> plugin,
                    std::vector<AppError>& errors) {
  if (plugin->is_unique() && is_plugin_added(type)) {
    errors.push_back({AppError::Kind::DuplicatePlugin,
                      fmt::format("plugin {} was already added", plugin->name())});
    return;
  }
  Plugin* raw = plugin.get();
  plugins_.push_back({type, std::move(plugin)});  // listed first, so its build can see itself
  raw->build(*this);
  if (finished_) {
    raw->finish(*this);
    finished_plugins_ = plugins_.size();
  }
}

bool App::is_plugin_added(std::type_index type) const {
  return std::any_of(plugins_.begin(), plugins_.end(),
                     [&](const PluginRecord& r) { return r.type == type; });
}

std::vector<std::string> App::plugin_names() const {
  std::vector<std::string> names;
  for (const auto& r : plugins_) names.push_back(r.plugin->name());
  return names;
}

tl::expected<void, AppError> App::combine(std::vector<AppError> errors) {
  if (errors.empty()) return {};
  if (errors.size() == 1) return tl::make_unexpected(std::move(errors.front()));
  std::vector<std::string> texts;
  for (const auto& e : errors) texts.push_back(e.text);
  return tl::make_unexpected(
      AppError{errors.front().kind, fmt::format("{}", fmt::join(texts, "; "))});
}

void App::log_error(const AppError& error) { log().error("{}", error.text); }

// ---- schedules ----

Schedule& App::schedule(ScheduleLabel label) {
  auto it = schedules_.find(label.name);
  if (it == schedules_.end()) {
    it = schedules_.emplace(std::string(label.name), Schedule(std::string(label.name))).first;
  }
  return it->second;
}

App& App::add_frame_schedule_after(ScheduleLabel existing, ScheduleLabel added) {
  schedule(added);
  auto it = std::find(frame_order_.begin(), frame_order_.end(), existing);
  if (it == frame_order_.end()) {
    log().error("schedule {} is not part of the frame; {} is run last", existing.name, added.name);
    frame_order_.push_back(added);
  } else if (std::find(frame_order_.begin(), frame_order_.end(), added) == frame_order_.end()) {
    frame_order_.insert(it + 1, added);
  }
  return *this;
}

App& App::add_frame_schedule_before(ScheduleLabel existing, ScheduleLabel added) {
  schedule(added);
  auto it = std::find(frame_order_.begin(), frame_order_.end(), existing);
  if (it == frame_order_.end()) {
    log().error("schedule {} is not part of the frame; {} is run first", existing.name, added.name);
    it = frame_order_.begin();
  }
  if (std::find(frame_order_.begin(), frame_order_.end(), added) == frame_order_.end()) {
    frame_order_.insert(it, added);
  }
  return *this;
}

void App::run_schedule(ScheduleLabel label) {
  if (auto it = schedules_.find(label.name); it != schedules_.end()) it->second.run(world_);
}

// ---- running ----

void App::finish() {
  if (finished_ || finishing_) return;
  finishing_ = true;
  // A finish step may add plugins; they are built at once and finished in this same pass.
  while (finished_plugins_ < plugins_.size()) {
    Plugin* p = plugins_[finished_plugins_++].plugin.get();
    p->finish(*this);
  }
  finishing_ = false;
  finished_ = true;
}

void App::update() {
  finish();
  world_.flush();
  if (!started_) {
    started_ = true;
    for (auto label : startup_order_) run_schedule(label);
  }
  const auto frame = frame_order_;
  for (auto label : frame) run_schedule(label);
}

std::optional<AppExit> App::should_exit() const {
  const auto* exits = world_.messages<AppExit>();
  if (!exits) return std::nullopt;
  ecs::MessageCursor<AppExit> from_start;
  std::optional<AppExit> result;
  for (const AppExit& e : exits->read(from_start)) {
    if (!e.is_success()) return e;
    result = e;
  }
  return result;
}

App& App::set_runner(Runner runner) {
  runner_ = std::move(runner);
  return *this;
}

AppExit App::run() {
  finish();
  Runner runner = std::exchange(runner_, run_until_exit);
  return runner(*this);
}

AppExit run_until_exit(App& app) {
  for (;;) {
    app.update();
    if (auto exit = app.should_exit()) return *exit;
  }
}

}  // namespace engine::app
