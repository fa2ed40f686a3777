#pragma once
// CliCommandHandlerPlugin: commands typed on standard input in the server mode ("r", "rp", "c",
// "help"), handed to the engine as CliCommand messages, at most one a frame; what is typed far
// ahead of the engine is dropped and said. The listener polls
// its input so that it ends with the resource that owns it; it ends by itself at end of input.

#include <chrono>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "engine/app/app.h"
#include "xr_stage/data/cli_command.h"

namespace xr_stage::ar_server_plugins {

/// Commands from the listener thread, oldest first; a bounded number, the rest dropped.
struct CliCommandQueue {
  std::mutex mutex;
  std::deque<data::CliCommand> commands;
  // Dropped and not said yet; said at most once a second, and at the end of input.
  std::size_t dropped = 0;
  std::string last_dropped;
  std::optional<std::chrono::steady_clock::time_point> dropped_said;
};

/// The engine's end of the listener: its queue and its thread.
struct CliCommandHandler {
  std::shared_ptr<CliCommandQueue> queue = std::make_shared<CliCommandQueue>();
  std::shared_ptr<std::jthread> listener;
};

/// Where the listener reads and writes; standard input and output unless a test says otherwise.
struct CliStreams {
  int input_fd = 0;
  std::FILE* output = stdout;
};

class CliCommandHandlerPlugin : public engine::app::Plugin {
 public:
  void build(engine::app::App& app) override;
};

}  // namespace xr_stage::ar_server_plugins
