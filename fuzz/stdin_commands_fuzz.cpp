// The commands typed on the renderer's standard input: the listener reads the input from a pipe
// until it ends, and what it echoes must hold no terminal control bytes besides line feeds.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/app/app.h"
#include "fuzz/fuzz_input.h"
#include "xr_stage/ar_server_plugins/cli_command_handler.h"

namespace {

std::string contents(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string out;
  for (int c; (c = std::fgetc(file)) != EOF;) out.push_back(static_cast<char>(c));
  return out;
}

bool has_control_bytes(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte < 0x20 && byte != '\n') || byte == 0x7F) return true;
    // A C1 control written as UTF-8.
    if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(text[i + 1]) < 0xA0) {
      return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace asp = xr_stage::ar_server_plugins;
  if (size > 60000) return 0;  // what one pipe holds without a reader
  int fds[2];
  if (::pipe(fds) != 0) return 0;
  std::FILE* output = std::tmpfile();
  if (output == nullptr) {
    ::close(fds[0]);
    ::close(fds[1]);
    return 0;
  }
  std::size_t written = 0;
  while (written < size) {
    const auto n = ::write(fds[1], data + written, size - written);
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  ::close(fds[1]);
  {
    engine::app::App app;
    app.insert_resource(asp::CliStreams{fds[0], output});
    app.add_plugins(asp::CliCommandHandlerPlugin{});
    app.update();  // start-up starts the listener
    // The input has ended, so the listener stops by itself once it has read all of it.
    if (auto* handler = app.world().get_resource_mut<asp::CliCommandHandler>()) {
      if (handler->listener && handler->listener->joinable()) handler->listener->join();
    }
    for (int frame = 0; frame < 3; ++frame) app.update();
  }
  ::close(fds[0]);
  const bool bad = has_control_bytes(contents(output));
  std::fclose(output);
  if (bad) fuzz::fail_property();
  return 0;
}
