#include "xr_stage/stage_plugins/diagonstic_manager/diagnostics_store.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/time/time.h"

namespace xr_stage::stage_plugins::diagonstic_manager {
namespace {

using engine::ecs::World;

double now_secs(World& world) {
  const auto* time = world.get_resource<engine::time::Time>();
  return time ? time->elapsed_secs() : 0.0;
}

void record(World& world, std::string_view path, double value) {
  const double t = now_secs(world);
  if (auto* store = world.get_resource_mut<DiagnosticsStore>()) {
    if (auto* m = store->get_mut(path)) m->add(value, t);
  }
}

void frame_time_system(World& world) {
  const auto* time = world.get_resource<engine::time::Time>();
  if (!time) return;
  const double delta = time->delta_secs();
  if (delta <= 0.0) return;
  record(world, "frame_time", delta * 1000.0);
  record(world, "fps", 1.0 / delta);
}

void entity_count_system(World& world) {
  record(world, "entity_count", static_cast<double>(world.entity_count()));
}

// Jiffies of this process (user + system) from /proc/self/stat.
std::optional<double> process_cpu_ticks() {
  std::ifstream in("/proc/self/stat");
  std::string line;
  if (!std::getline(in, line)) return std::nullopt;
  const auto close = line.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream rest(line.substr(close + 2));
  std::string field;
  double utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stod(field);
    if (i == 15) stime = std::stod(field);
  }
  return utime + stime;
}

// Busy and total jiffies of the machine from /proc/stat.
std::optional<std::pair<double, double>> system_cpu_ticks() {
  std::ifstream in("/proc/stat");
  std::string cpu;
  double user, nice, system, idle, iowait = 0, irq = 0, softirq = 0, steal = 0;
  if (!(in >> cpu >> user >> nice >> system >> idle)) return std::nullopt;
  in >> iowait >> irq >> softirq >> steal;
  const double idle_all = idle + iowait;
  const double total = user + nice + system + idle_all + irq + softirq + steal;
  return std::pair{total - idle_all, total};
}

std::optional<double> meminfo_kib(const std::string& key) {
  std::ifstream in("/proc/meminfo");
  std::string name;
  double value;
  std::string unit;
  while (in >> name >> value >> unit) {
    if (name == key + ":") return value;
  }
  return std::nullopt;
}

struct SystemSampler {
  double last_sample = -1.0;
  std::optional<double> process_ticks;
  std::optional<std::pair<double, double>> system_ticks;
};

void system_information_system(World& world) {
  auto& s = world.local<SystemSampler>();
  const double t = now_secs(world);
  if (s.last_sample >= 0.0 && t - s.last_sample < 1.0) return;
  const double elapsed = t - s.last_sample;
  const auto process = process_cpu_ticks();
  const auto system = system_cpu_ticks();
  if (s.last_sample >= 0.0 && elapsed > 0.0) {
    static const double ticks_per_sec = static_cast<double>(sysconf(_SC_CLK_TCK));
    static const double cpus = std::max<long>(1, sysconf(_SC_NPROCESSORS_ONLN));
    if (process && s.process_ticks) {
      record(world, "process/cpu_usage",
             (*process - *s.process_ticks) / ticks_per_sec / elapsed / cpus * 100.0);
    }
    if (system && s.system_ticks && system->second > s.system_ticks->second) {
      record(world, "system/cpu_usage",
             (system->first - s.system_ticks->first) / (system->second - s.system_ticks->second) *
                 100.0);
    }
  }
  std::ifstream statm("/proc/self/statm");
  double pages_total = 0, pages_resident = 0;
  if (statm >> pages_total >> pages_resident) {
    const double bytes = pages_resident * static_cast<double>(sysconf(_SC_PAGESIZE));
    record(world, "process/mem_usage", bytes / (1024.0 * 1024.0 * 1024.0));
  }
  if (auto total = meminfo_kib("MemTotal"), available = meminfo_kib("MemAvailable");
      total && available && *total > 0) {
    record(world, "system/mem_usage", (*total - *available) / *total * 100.0);
  }
  s.last_sample = t;
  s.process_ticks = process;
  s.system_ticks = system;
}

}  // namespace

void Measurement::add(double value, double time) {
  if (!history_.empty() && smoothed_) {
    const double dt = time - history_.back().time;
    const double k = smoothing_ > 0.0 ? std::clamp(dt / smoothing_, 0.0, 1.0) : 1.0;
    smoothed_ = *smoothed_ + (value - *smoothed_) * k;
  } else {
    smoothed_ = value;
  }
  history_.push_back({value, time});
  sum_ += value;
  while (history_.size() > max_samples_) {
    sum_ -= history_.front().value;
    history_.pop_front();
  }
}

std::optional<double> Measurement::latest() const {
  if (history_.empty()) return std::nullopt;
  return history_.back().value;
}

std::optional<double> Measurement::average() const {
  if (history_.empty()) return std::nullopt;
  return sum_ / static_cast<double>(history_.size());
}

void DiagnosticsStore::add_measurement(const std::string& path, std::string suffix,
                                       std::size_t max_samples, double smoothing_factor) {
  measurements.insert_or_assign(path,
                                Measurement(std::move(suffix), max_samples, smoothing_factor));
}

const Measurement* DiagnosticsStore::get(std::string_view path) const {
  auto it = measurements.find(path);
  return it == measurements.end() ? nullptr : &it->second;
}

Measurement* DiagnosticsStore::get_mut(std::string_view path) {
  auto it = measurements.find(path);
  return it == measurements.end() ? nullptr : &it->second;
}

void add_frame_time_diagnostics(engine::app::App& app, std::size_t max_samples, double smoothing) {
  auto& store = app.world().init_resource<DiagnosticsStore>();
  store.add_measurement("fps", "", max_samples, smoothing);
  store.add_measurement("frame_time", "ms", max_samples, smoothing);
  app.add_systems(engine::app::First, frame_time_system);
}

void add_entity_count_diagnostics(engine::app::App& app, std::size_t max_samples,
                                  double smoothing) {
  app.world().init_resource<DiagnosticsStore>().add_measurement("entity_count", "", max_samples,
                                                                smoothing);
  app.add_systems(engine::app::Last, entity_count_system);
}

void add_system_information_diagnostics(engine::app::App& app) {
  auto& store = app.world().init_resource<DiagnosticsStore>();
  constexpr double smoothing = 2.0 / 21.0;
  store.add_measurement("process/cpu_usage", "%", 120, smoothing);
  store.add_measurement("process/mem_usage", "GiB", 120, smoothing);
  store.add_measurement("system/cpu_usage", "%", 120, smoothing);
  store.add_measurement("system/mem_usage", "%", 120, smoothing);
  app.add_systems(engine::app::Last, system_information_system);
}

}  // namespace xr_stage::stage_plugins::diagonstic_manager
