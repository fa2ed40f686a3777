#include "shared/test_support/log_capture.h"

#include "shared/common_kox/logging/logging.h"

namespace test_support {

LogCapture::LogCapture() : sink_(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(8192)) {
  sink_->set_pattern("%l|%n|%v");
  common_kox::logging::sinks().add_sink(sink_);
}

LogCapture::LogCapture(std::vector<std::string> debug_loggers) : LogCapture() {
  for (auto& name : debug_loggers) {
    auto logger = common_kox::logging::logger(name);
    raised_.emplace_back(std::move(name), logger->level());
    logger->set_level(spdlog::level::debug);
  }
}

LogCapture::~LogCapture() {
  common_kox::logging::sinks().remove_sink(sink_);
  for (const auto& [name, level] : raised_) common_kox::logging::logger(name)->set_level(level);
}

std::vector<std::string> LogCapture::lines() const {
  auto out = sink_->last_formatted();
  for (auto& line : out) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  }
  return out;
}

std::vector<std::string> LogCapture::lines_by_logger() const {
  std::vector<std::string> out;
  for (const auto& line : lines()) {
    const auto first = line.find('|');
    const auto second = line.find('|', first + 1);
    if (second == std::string::npos) continue;
    out.push_back(line.substr(first + 1, second - first - 1) + "|" + line.substr(0, first) +
                  line.substr(second));
  }
  return out;
}

std::vector<std::string> LogCapture::of(const std::string& logger) const {
  std::vector<std::string> out;
  const std::string infix = "|" + logger + "|";
  for (const auto& line : lines()) {
    const auto at = line.find(infix);
    if (at != std::string::npos)
      out.push_back(line.substr(0, at) + "|" + line.substr(at + infix.size()));
  }
  return out;
}

std::size_t LogCapture::count(const std::string& logger, const std::string& level_and_text) const {
  std::size_t n = 0;
  for (const auto& line : of(logger)) n += line == level_and_text ? 1 : 0;
  return n;
}

}  // namespace test_support
