#pragma once
// Measurements of the running renderer, kept by path ("fps", "process/cpu_usage", ...): the
// latest samples up to a count, their sum and a smoothed value, and the sources that fill them
// (frame times, entity count, CPU and memory of the process and of the machine).

#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <string>

#include "engine/app/app.h"

namespace xr_stage::stage_plugins::diagonstic_manager {

/// One measurement and its recent samples.
class Measurement {
 public:
  Measurement(std::string suffix, std::size_t max_samples, double smoothing_factor)
      : suffix_(std::move(suffix)), max_samples_(max_samples), smoothing_(smoothing_factor) {}

  /// Adds a sample taken at `time` (seconds).
  void add(double value, double time);
  std::optional<double> latest() const;
  std::optional<double> average() const;
  std::optional<double> smoothed() const { return smoothed_; }
  const std::string& suffix() const { return suffix_; }
  std::size_t samples() const { return history_.size(); }

 private:
  struct Sample {
    double value;
    double time;
  };
  std::string suffix_;
  std::size_t max_samples_;
  double smoothing_;
  std::deque<Sample> history_;
  double sum_ = 0.0;
  std::optional<double> smoothed_;
};

/// Every measurement by path (a resource).
struct DiagnosticsStore {
  std::map<std::string, Measurement, std::less<>> measurements;

  void add_measurement(const std::string& path, std::string suffix, std::size_t max_samples,
                       double smoothing_factor);
  const Measurement* get(std::string_view path) const;
  Measurement* get_mut(std::string_view path);
};

/// Frame rate and frame time from the app's clock.
void add_frame_time_diagnostics(engine::app::App& app, std::size_t max_samples, double smoothing);
/// The number of entities in the world.
void add_entity_count_diagnostics(engine::app::App& app, std::size_t max_samples, double smoothing);
/// CPU and memory of the process and of the machine, sampled about once a second.
void add_system_information_diagnostics(engine::app::App& app);

}  // namespace xr_stage::stage_plugins::diagonstic_manager
