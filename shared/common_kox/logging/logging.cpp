#include "shared/common_kox/logging/logging.h"

#include <cstdlib>
#include <functional>
#include <map>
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

// The sinks and the loggers made here are never destroyed: a detached thread may still log while
// the process exits, after the destructors of other statics (spdlog's registry among them) ran.
std::shared_ptr<spdlog::sinks::dist_sink_mt>& shared_sinks() {
  static auto* const dist = new std::shared_ptr<spdlog::sinks::dist_sink_mt>(make_sinks());
  return *dist;
}

struct MadeLoggers {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<spdlog::logger>, std::less<>> by_name;
  bool registry_gone = false;
};

MadeLoggers& made_loggers() {
  static auto* const made = [] {
    // spdlog's registry exists before the exit handler is registered, so the handler runs
    // before the registry is destroyed; loggers made after it stay out of the registry.
    spdlog::default_logger_raw();
    auto* loggers = new MadeLoggers;
    std::atexit([] {
      std::lock_guard lock(made_loggers().mutex);
      made_loggers().registry_gone = true;
    });
    return loggers;
  }();
  return *made;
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
  auto& made = made_loggers();
  std::lock_guard lock(made.mutex);
  if (const auto it = made.by_name.find(module_path); it != made.by_name.end()) return it->second;
  const std::string name(module_path);
  auto found = made.registry_gone ? nullptr : spdlog::get(name);
  if (!found) {
    found = std::make_shared<spdlog::logger>(name, shared_sinks());
    if (!made.registry_gone) {
      found->set_level(spdlog::default_logger_raw()->level());
      spdlog::register_logger(found);
    }
  }
  made.by_name.emplace(name, found);
  return found;
}

}  // namespace common_kox::logging
