#pragma once
// The records of every module logger while a capture lives, as "level|logger|text".

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <spdlog/sinks/ringbuffer_sink.h>

namespace test_support {

class LogCapture {
 public:
  LogCapture();
  /// Also lets the `debug_loggers` write debug records while it lives.
  explicit LogCapture(std::vector<std::string> debug_loggers);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  /// Every record, oldest first, as "level|logger|text".
  std::vector<std::string> lines() const;
  /// Every record, oldest first, as "logger|level|text".
  std::vector<std::string> lines_by_logger() const;
  /// The records of one logger, as "level|text".
  std::vector<std::string> of(const std::string& logger) const;
  /// How many records of `logger` read "level|text".
  std::size_t count(const std::string& logger, const std::string& level_and_text) const;
  bool has(const std::string& logger, const std::string& level_and_text) const {
    return count(logger, level_and_text) > 0;
  }

 private:
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_;
  std::vector<std::pair<std::string, spdlog::level::level_enum>> raised_;
};

}  // namespace test_support
