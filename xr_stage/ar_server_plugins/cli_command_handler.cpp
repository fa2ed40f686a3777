#include "xr_stage/ar_server_plugins/cli_command_handler.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "shared/common_kox/console.h"
#include "shared/common_kox/json/utf8.h"

namespace xr_stage::ar_server_plugins {
namespace {

using data::CliCommand;
using engine::ecs::World;

// A line longer than this is no command; the rest of it is skipped.
constexpr std::size_t kMaxLine = 1024;
// Commands typed ahead of the engine; more are dropped and said, not queued for hours.
constexpr std::size_t kMaxQueued = 64;
constexpr auto kDroppedReportPeriod = std::chrono::seconds(1);
constexpr int kPollMs = 100;

std::string_view trim(std::string_view s) {
  constexpr std::string_view blanks = " \t\r\n\v\f";
  const auto first = s.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

// Standard output goes through the console, so that a reader that stops reading never holds
// up the listener; another stream (a test's) is written directly.
void say(std::FILE* out, std::string_view text) {
  if (out == stdout) {
    common_kox::write_console(text);
  } else {
    std::fwrite(text.data(), 1, text.size(), out);
  }
}

// False when the prompt cannot be shown: with standard output gone the listener ends.
bool prompt(std::FILE* out) {
  if (out == stdout) {
    common_kox::write_console_prompt("> ");
    if (!common_kox::console_gone()) return true;
    std::fprintf(stderr, "Failed to flush stdout: %s\n", std::strerror(EPIPE));
    return false;
  }
  say(out, "> ");
  if (std::fflush(out) == 0) return true;
  std::fprintf(stderr, "Failed to flush stdout: %s\n", std::strerror(errno));
  return false;
}

// A typed text as it can be shown on a terminal: control characters (C0, DEL, C1) and bytes
// that are no UTF-8 are shown escaped, so a line cannot smuggle terminal escapes into the echo.
std::string shown(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) {
      out += fmt::format("\\x{:02x}", byte);
      ++i;
      continue;
    }
    if (byte < 0x80) {
      out.push_back(text[i++]);
      continue;
    }
    const std::size_t length = common_kox::json::utf8_sequence_length(text, i);
    if (length == 0) {
      out += fmt::format("\\x{:02x}", byte);
      ++i;
    } else if (length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
      out += fmt::format("\\u{{{:x}}}", static_cast<unsigned char>(text[i + 1]));
      i += 2;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

// What one typed line means; nothing for "help" and unknown lines, which only print.
std::optional<CliCommand> parse_cli_line(std::string_view line, std::FILE* output) {
  const auto word = trim(line);
  if (word == "r") return CliCommand::Recenter;
  if (word == "rp") return CliCommand::ResetPose;
  if (word == "c") return CliCommand::Calibrate;
  if (word == "help") {
    say(output, "Available commands: r, rp, c, help\n");
  } else {
    say(output, "Unknown command: " + shown(word) + "\n");
  }
  return std::nullopt;
}

void act_on(const std::string& line, bool overlong, std::FILE* out, CliCommandQueue& queue) {
  if (overlong) {
    say(out, "Unknown command: (line too long)\n");
  } else if (auto command = parse_cli_line(line, out)) {
    std::lock_guard lock(queue.mutex);
    if (queue.commands.size() < kMaxQueued) {
      queue.commands.push_back(*command);
    } else {
      ++queue.dropped;
      queue.last_dropped = std::string(trim(line));
    }
  }
}

// Says what was dropped since it was last said: at most once a second unless `now_or_never`.
void say_dropped(CliCommandQueue& queue, std::FILE* out, bool now_or_never) {
  std::lock_guard lock(queue.mutex);
  if (queue.dropped == 0) return;
  const auto now = std::chrono::steady_clock::now();
  if (!now_or_never && queue.dropped_said && now - *queue.dropped_said < kDroppedReportPeriod) {
    return;
  }
  queue.dropped_said = now;
  say(out, fmt::format("Dropped {} typed command(s), the last \"{}\": {} were already waiting\n",
                       std::exchange(queue.dropped, 0), queue.last_dropped, kMaxQueued));
}

void listen(std::stop_token stop, CliStreams streams, std::shared_ptr<CliCommandQueue> queue) {
  say(streams.output,
      "Starting CLI command listener\n r: recenter, rp: reset pose, c: calibrate, help: show "
      "commands\n");
  if (!prompt(streams.output)) return;
  std::string line;
  bool overlong = false;
  char buffer[512];
  while (!stop.stop_requested()) {
    pollfd p{streams.input_fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, kPollMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) {
      std::fprintf(stderr, "Failed to read line: %s\n", std::strerror(errno));
      return;
    }
    if (ready == 0) {
      say_dropped(*queue, streams.output, false);
      continue;
    }
    const ssize_t n = ::read(streams.input_fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) {
      std::fprintf(stderr, "Failed to read line: %s\n", std::strerror(errno));
      return;
    }
    if (n == 0) {
      // End of input: nobody can type any more, but a last line without its line end counts.
      if (streams.output == stdout) common_kox::end_console_prompt();
      if (!line.empty() || overlong) act_on(line, overlong, streams.output, *queue);
      say_dropped(*queue, streams.output, true);
      return;
    }
    for (std::string_view rest(buffer, static_cast<std::size_t>(n)); !rest.empty();) {
      const auto feed = rest.find('\n');
      if (!overlong) line.append(rest.substr(0, feed));
      if (line.size() > kMaxLine) {
        line.clear();
        overlong = true;
      }
      if (feed == std::string_view::npos) break;
      rest.remove_prefix(feed + 1);
      if (streams.output == stdout) common_kox::console_prompt_answered();
      act_on(line, overlong, streams.output, *queue);
      say_dropped(*queue, streams.output, false);
      line.clear();
      overlong = false;
      if (!prompt(streams.output)) return;
    }
  }
}

// Start-up: starts the listener and keeps it in the engine's resource.
void setup_cli_listener(World& world) {
  const auto* streams = world.get_resource<CliStreams>();
  auto& handler = world.init_resource<CliCommandHandler>();
  handler.listener =
      std::make_shared<std::jthread>(listen, streams ? *streams : CliStreams{}, handler.queue);
}

// Update: at most one command a frame becomes a CliCommand message.
void handle_typed_cli_commands(World& world) {
  auto* handler = world.get_resource_mut<CliCommandHandler>();
  if (!handler) return;
  std::optional<CliCommand> command;
  {
    std::lock_guard lock(handler->queue->mutex);
    if (handler->queue->commands.empty()) return;
    command = handler->queue->commands.front();
    handler->queue->commands.pop_front();
  }
  world.write_message(*command);
}

}  // namespace

void CliCommandHandlerPlugin::build(engine::app::App& app) {
  app.add_message<CliCommand>();
  app.add_systems(engine::app::Startup,
                  engine::app::system(setup_cli_listener).named("setup_cli_listener"));
  app.add_systems(
      engine::app::Update,
      engine::app::system(handle_typed_cli_commands).named("handle_typed_cli_commands"));
}

}  // namespace xr_stage::ar_server_plugins
