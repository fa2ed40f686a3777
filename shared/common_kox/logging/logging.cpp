#include "shared/common_kox/logging/logging.h"

#include <mutex>
#include <string>

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include "shared/common_kox/logging/filtering_sink.h"

namespace common_kox::logging {
namespace {

std::shared_ptr<spdlog::sinks::dist_sink_mt> make_sinks() {
  auto dist = std::make_shared<spdlog::sinks::dist_sink_mt>();
  dist->add_sink(std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
  return dist;
}

std::shared_ptr<spdlog::sinks::dist_sink_mt>& shared_sinks() {
  static auto dist = make_sinks();
  return dist;
}

// Hands the records that pass its filter on to the sinks it was given. The outputs keep their
// own line format: a formatter set on the loggers later does not reach them.
class FilteringSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  FilteringSink(LevelFilter filter, std::vector<spdlog::sink_ptr> outputs, bool flush_each_line)
      : filter_(std::move(filter)),
        outputs_(std::move(outputs)),
        flush_each_line_(flush_each_line) {}

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    if (!filter_.passes(std::string_view(msg.logger_name.data(), msg.logger_name.size()),
                        msg.level)) {
      return;
    }
    for (auto& output : outputs_) {
      if (!output->should_log(msg.level)) continue;
      output->log(msg);
      if (flush_each_line_) output->flush();
    }
  }
  void flush_() override {
    for (auto& output : outputs_) output->flush();
  }
  void set_pattern_(const std::string&) override {}
  void set_formatter_(std::unique_ptr<spdlog::formatter>) override {}

 private:
  LevelFilter filter_;
  std::vector<spdlog::sink_ptr> outputs_;
  bool flush_each_line_;
};

}  // namespace

spdlog::sink_ptr filtering_sink(LevelFilter filter, std::vector<spdlog::sink_ptr> outputs,
                                bool flush_each_line) {
  return std::make_shared<FilteringSink>(std::move(filter), std::move(outputs), flush_each_line);
}

void filter_records(LevelFilter filter) {
  const auto level = filter.lowest();
  sinks().set_sinks({filtering_sink(std::move(filter), sinks().sinks(), false)});
  // Loggers made so far and later let every record the filter might pass reach it.
  spdlog::set_level(level);
}

spdlog::sinks::dist_sink_mt& sinks() { return *shared_sinks(); }

std::shared_ptr<spdlog::logger> logger(std::string_view module_path) {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  const std::string name(module_path);
  if (auto existing = spdlog::get(name)) return existing;
  auto made = std::make_shared<spdlog::logger>(name, shared_sinks());
  made->set_level(spdlog::default_logger_raw()->level());
  spdlog::register_logger(made);
  return made;
}

}  // namespace common_kox::logging
