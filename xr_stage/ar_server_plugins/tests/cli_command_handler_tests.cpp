#include "xr_stage/ar_server_plugins/cli_command_handler.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace xr_stage::ar_server_plugins {
namespace {

using namespace std::chrono_literals;
using data::CliCommand;
using ::testing::ElementsAre;

std::string contents(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string out;
  for (int c; (c = std::fgetc(file)) != EOF;) out.push_back(static_cast<char>(c));
  return out;
}

TEST(CliCommandHandler, typed_words_become_one_command_a_frame_and_the_rest_print) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::FILE* output = std::tmpfile();
  std::vector<std::pair<int, CliCommand>> seen;  // frame, command
  {
    engine::app::App app;
    app.insert_resource(CliStreams{fds[0], output});
    app.add_plugins(CliCommandHandlerPlugin{});
    int frame = 0;
    app.add_systems(engine::app::PostUpdate, [&](engine::ecs::World& w) {
      for (auto c : w.read_messages<CliCommand>()) seen.emplace_back(frame, c);
    });
    app.update();  // start-up starts the listener
    ++frame;
    const std::string typed = "  r \nR\n\nrp\nc\nhelp\n" + std::string(2000, 'x') + "\n";
    ASSERT_EQ(::write(fds[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    std::this_thread::sleep_for(50ms);  // the listener has read everything
    for (; frame < 7; ++frame) app.update();
  }
  ::close(fds[1]);
  ::close(fds[0]);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].second, CliCommand::Recenter);
  EXPECT_EQ(seen[1].second, CliCommand::ResetPose);
  EXPECT_EQ(seen[2].second, CliCommand::Calibrate);
  EXPECT_EQ(seen[1].first, seen[0].first + 1);
  EXPECT_EQ(seen[2].first, seen[1].first + 1);
  EXPECT_EQ(
      contents(output),
      "Starting CLI command listener\n r: recenter, rp: reset pose, c: calibrate, help: show "
      "commands\n"
      "> > Unknown command: R\n> Unknown command: \n> > > Available commands: r, rp, c, help\n"
      "> Unknown command: (line too long)\n> ");
  std::fclose(output);
}

TEST(CliCommandHandler, the_echo_of_a_line_shows_control_bytes_escaped) {
  struct Case {
    std::string typed;
    std::string echoed;
  };
  const Case cases[] = {
      {"\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},
      {"a\tb\x7f", "a\\x09b\\x7f"},
      {"\xc2\x9b"
       "31m",
       "\\u{9b}31m"},  // the one-character CSI
      {"\x9b"
       "31m\xff",
       "\\x9b31m\\xff"},                                         // no UTF-8 at all
      {"caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},  // text stays as it is
  };
  for (const auto& c : cases) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::FILE* output = std::tmpfile();
    {
      engine::app::App app;
      app.insert_resource(CliStreams{fds[0], output});
      app.add_plugins(CliCommandHandlerPlugin{});
      app.update();
      const std::string line = c.typed + "\n";
      ASSERT_EQ(::write(fds[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
      ::close(fds[1]);
      std::this_thread::sleep_for(50ms);
    }
    ::close(fds[0]);
    EXPECT_THAT(contents(output), ::testing::HasSubstr("Unknown command: " + c.echoed + "\n"))
        << c.echoed;
    std::fclose(output);
  }
}

TEST(CliCommandHandler, commands_typed_far_ahead_are_dropped_and_said) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::FILE* output = std::tmpfile();
  std::size_t seen = 0;
  {
    engine::app::App app;
    app.insert_resource(CliStreams{fds[0], output});
    app.add_plugins(CliCommandHandlerPlugin{});
    app.add_systems(engine::app::PostUpdate,
                    [&](engine::ecs::World& w) { seen += w.read_messages<CliCommand>().size(); });
    app.update();
    std::string typed;
    for (int i = 0; i < 200; ++i) typed += "r\n";
    ASSERT_EQ(::write(fds[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    ::close(fds[1]);
    std::this_thread::sleep_for(100ms);  // the listener has read everything
    for (int frame = 0; frame < 300; ++frame) app.update();
  }
  ::close(fds[0]);
  EXPECT_EQ(seen, 64u);
  // The first at once; the rest, held back within the second, at the end of input.
  const auto printed = contents(output);
  EXPECT_THAT(printed,
              ::testing::HasSubstr(
                  "Dropped 1 typed command(s), the last \"r\": 64 were already waiting\n"));
  EXPECT_THAT(printed, ::testing::HasSubstr("Dropped 135 typed command(s), the last \"r\": 64 "
                                            "were already waiting\n"));
  std::fclose(output);
}

TEST(CliCommandHandler, end_of_input_ends_the_listener_quietly) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::FILE* output = std::tmpfile();
  ::close(fds[1]);
  engine::app::App app;
  app.insert_resource(CliStreams{fds[0], output});
  app.add_plugins(CliCommandHandlerPlugin{});
  app.update();
  std::this_thread::sleep_for(50ms);
  app.update();
  EXPECT_EQ(contents(output),
            "Starting CLI command listener\n r: recenter, rp: reset pose, c: calibrate, help: show "
            "commands\n> ");
  ::close(fds[0]);
  std::fclose(output);
}

// A listener app reading the pipe's far end and writing to `output`; `seen` collects the
// commands the engine gets.
struct Listening {
  Listening(int input_fd, std::FILE* output) {
    app.insert_resource(CliStreams{input_fd, output});
    app.add_plugins(CliCommandHandlerPlugin{});
    app.add_systems(engine::app::PostUpdate, [this](engine::ecs::World& w) {
      for (auto c : w.read_messages<CliCommand>()) seen.push_back(c);
    });
    app.update();  // start-up starts the listener
  }
  std::vector<CliCommand> seen;
  engine::app::App app;
};

TEST(CliCommandHandler, a_last_line_without_its_end_still_counts) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::FILE* output = std::tmpfile();
  {
    Listening t(fds[0], output);
    ASSERT_EQ(::write(fds[1], "c", 1), 1);
    ::close(fds[1]);
    std::this_thread::sleep_for(50ms);
    t.app.update();
    EXPECT_THAT(t.seen, ElementsAre(CliCommand::Calibrate));
  }
  ::close(fds[0]);
  std::fclose(output);
}

TEST(CliCommandHandler, a_prompt_that_cannot_be_shown_ends_the_listener) {
  std::FILE* output = std::fopen("/dev/full", "w");
  if (!output) GTEST_SKIP() << "no /dev/full";
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::testing::internal::CaptureStderr();
  {
    Listening t(fds[0], output);
    std::this_thread::sleep_for(50ms);
    ASSERT_EQ(::write(fds[1], "r\n", 2), 2);
    std::this_thread::sleep_for(50ms);
    t.app.update();
    t.app.update();
    EXPECT_TRUE(t.seen.empty());  // nobody reads what is typed after that
  }
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(err, ::testing::HasSubstr("Failed to flush stdout: No space left on device"));
  ::close(fds[1]);
  ::close(fds[0]);
  std::fclose(output);
}

}  // namespace
}  // namespace xr_stage::ar_server_plugins
