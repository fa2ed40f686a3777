#include "shared/common_kox/logging/init_logging.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/spdlog.h>

#include "shared/common_kox/console.h"
#include "shared/common_kox/logging/filtering_sink.h"
#include "shared/common_kox/logging/log_file.h"
#include "shared/common_kox/logging/logging.h"

namespace common_kox::logging {
namespace {

namespace fs = std::filesystem;
using Level = spdlog::level::level_enum;

constexpr std::size_t kRotateBytes = 10 * 1024 * 1024;
constexpr std::size_t kRotatedFiles = 3;

// The level in upper case, as the log lines show it.
class UpperLevel final : public spdlog::custom_flag_formatter {
 public:
  void format(const spdlog::details::log_msg& msg, const std::tm&,
              spdlog::memory_buf_t& dest) override {
    const std::string_view name = [&]() -> std::string_view {
      switch (msg.level) {
        case Level::trace:
          return "TRACE";
        case Level::debug:
          return "DEBUG";
        case Level::info:
          return "INFO";
        case Level::warn:
          return "WARN";
        case Level::err:
        case Level::critical:
          return "ERROR";
        default:
          return "";
      }
    }();
    dest.append(name.data(), name.data() + name.size());
  }
  std::unique_ptr<custom_flag_formatter> clone() const override {
    return std::make_unique<UpperLevel>();
  }
};

std::unique_ptr<spdlog::formatter> line_format() {
  auto formatter = std::make_unique<spdlog::pattern_formatter>();
  formatter->add_flag<UpperLevel>('*').set_pattern("%*: %v");
  return formatter;
}

// Standard output through the console, which never lets a log call wait for its reader.
class ConsoleSink final : public spdlog::sinks::base_sink<std::mutex> {
 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    spdlog::memory_buf_t line;
    formatter_->format(msg, line);
    common_kox::write_console(std::string_view(line.data(), line.size()));
  }
  void flush_() override {}
};

std::optional<std::string> absolute_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return std::string(value);
}

std::optional<std::string> home_folder() {
  if (auto home = absolute_env("HOME")) return home;
  const passwd* entry = getpwuid(getuid());
  if (entry == nullptr || entry->pw_dir == nullptr || entry->pw_dir[0] != '/') return std::nullopt;
  return std::string(entry->pw_dir);
}

// The stem of the program the process runs, from its first command-line argument.
std::string program_stem() {
  std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
  std::string first;
  std::getline(cmdline, first, '\0');
  std::string stem = fs::path(first).stem().string();
  return stem.empty() ? std::string("native_core") : stem;
}

std::mutex start_mutex;
bool started = false;

}  // namespace

std::optional<std::string> log_directory(std::string_view app_name) {
  std::optional<std::string> data = absolute_env("XDG_DATA_HOME");
  if (!data) {
    auto home = home_folder();
    if (!home) return std::nullopt;
    data = (fs::path(*home) / ".local" / "share").string();
  }
  return (fs::path(*data) / std::string(app_name) / "logs").string();
}

void init_logging(std::string_view app_name, std::string_view filter_text, Level console_level,
                  std::string_view file_stem) {
  const std::optional<std::string> folder = log_directory(app_name);
  if (!folder) return;
  common_kox::print_line("Logs will be saved to: " + *folder);

  std::optional<LevelFilter> filter = environment_filter();
  if (!filter) filter = parse_level_filter(filter_text);
  if (!filter) return;

  std::lock_guard lock(start_mutex);
  if (started) {
    logger("common_kox")->error("Failed to start logger: a logger is already installed");
    return;
  }
  make_log_folder(*folder);
  std::vector<spdlog::sink_ptr> outputs;
  try {
    // The sink opens the file by its name (at start and on each rotation): make it a regular
    // file of the user's first, so the open never follows a link or waits on a FIFO.
    spdlog::file_event_handlers prepare;
    prepare.before_open = [](const spdlog::filename_t& name) {
      const int fd = open_log_file(name, false);
      if (fd < 0) throw spdlog::spdlog_ex("cannot make " + name + " a regular file", errno);
      ::close(fd);
    };
    auto file = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
        (fs::path(*folder) /
         ((file_stem.empty() ? program_stem() : std::string(file_stem)) + ".log"))
            .string(),
        kRotateBytes, kRotatedFiles, false, prepare);
    file->set_formatter(line_format());
    file->set_level(Level::trace);
    auto console = std::make_shared<ConsoleSink>();
    console->set_formatter(line_format());
    console->set_level(console_level);
    outputs = {file, console};
  } catch (const spdlog::spdlog_ex& e) {
    logger("common_kox")->error("Failed to start logger: {}", e.what());
    return;
  }
  // Each line reaches its file at once: a crash must not lose the lines before it.
  sinks().set_sinks({filtering_sink(*filter, std::move(outputs), true)});
  // Module loggers made later take the default logger's level.
  spdlog::set_level(filter->lowest());
  started = true;
}

}  // namespace common_kox::logging
