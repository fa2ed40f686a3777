#pragma once
// Collects the records of the module loggers while a test runs, as "level|logger|text".

#include <memory>
#include <string>
#include <vector>

#include <spdlog/sinks/ringbuffer_sink.h>

#include "shared/common_kox/logging/logging.h"

namespace xr_stage::testing {

class LogCapture {
 public:
  LogCapture() : sink_(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(4096)) {
    sink_->set_pattern("%l|%n|%v");
    common_kox::logging::sinks().add_sink(sink_);
  }
  ~LogCapture() { common_kox::logging::sinks().remove_sink(sink_); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> lines() const {
    auto out = sink_->last_formatted();
    for (auto& line : out) {
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    }
    return out;
  }
  /// The records of one logger, as "level|text".
  std::vector<std::string> of(const std::string& logger) const {
    std::vector<std::string> out;
    const std::string prefix = "|" + logger + "|";
    for (const auto& line : lines()) {
      const auto at = line.find(prefix);
      if (at != std::string::npos) out.push_back(line.substr(0, at) + "|" + line.substr(at + prefix.size()));
    }
    return out;
  }
  std::size_t count(const std::string& logger, const std::string& level_and_text) const {
    std::size_t n = 0;
    for (const auto& l : of(logger)) n += l == level_and_text;
    return n;
  }

 private:
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_;
};

}  // namespace xr_stage::testing
