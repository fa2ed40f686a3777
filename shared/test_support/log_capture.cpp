#include "shared/test_support/log_capture.h"

#include "shared/common_kox/logging/logging.h"

namespace test_support {

LogCapture::LogCapture() : sink_(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(8192)) {
  sink_->set_pattern("%l|%n|%v");
  common_kox::logging::sinks().add_sink(sink_);
}

LogCapture::~LogCapture() { common_kox::logging::sinks().remove_sink(sink_); }

std::vector<std::string> LogCapture::lines() const {
  auto out = sink_->last_formatted();
  for (auto& line : out) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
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
