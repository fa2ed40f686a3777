#include "shared/common_kox/console.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "shared/test_support/eventually.h"

namespace common_kox {
namespace {

struct Pipe {
  Pipe() {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    read_end = fds[0];
    write_end = fds[1];
    ::fcntl(read_end, F_SETFL, O_NONBLOCK);
  }
  ~Pipe() {
    if (read_end >= 0) ::close(read_end);
    ::close(write_end);
  }
  // What has arrived so far.
  std::string drain() {
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(read_end, buffer, sizeof buffer)) > 0) got.append(buffer, n);
    return got;
  }
  int read_end = -1;
  int write_end = -1;
  std::string got;
};

TEST(ConsoleWriter, a_reader_that_stops_reading_holds_up_no_writer_and_hears_of_the_gap) {
  Pipe pipe;
  ConsoleWriter writer(pipe.write_end);
  const std::string line(39, 'x');
  // Far more than the pipe and the buffer hold; a writer that waited for the reader would
  // never get through this loop.
  for (int i = 0; i < 100'000; ++i) writer.write(line + "\n");
  ASSERT_TRUE(test_support::eventually([&] {
    return pipe.drain().find("line(s) of output dropped: standard output was not being read\n") !=
           std::string::npos;
  }));
  EXPECT_TRUE(pipe.got.starts_with(line + "\n" + line + "\n"));
  EXPECT_LT(pipe.got.size(), 100'000u * 40u);
  writer.write("after\n");
  EXPECT_TRUE(test_support::eventually([&] { return pipe.drain().ends_with("after\n"); }));
}

TEST(ConsoleWriter, a_reader_that_is_gone_ends_the_output_not_the_program) {
  struct sigaction before {};
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &before);
  Pipe pipe;
  ::close(pipe.read_end);
  pipe.read_end = -1;
  ConsoleWriter writer(pipe.write_end);
  writer.write("nobody reads this\n");
  EXPECT_TRUE(test_support::eventually([&] { return writer.gone(); }));
  writer.write("nor this\n");
  EXPECT_TRUE(writer.flush(std::chrono::seconds(1)));
  ::sigaction(SIGPIPE, &before, nullptr);
}

TEST(ConsoleWriter, lines_written_under_a_prompt_go_below_it_and_the_prompt_shows_again) {
  Pipe pipe;
  ConsoleWriter writer(pipe.write_end);
  writer.write("Starting\n");
  writer.write_prompt("> ");
  writer.write("[info] one\n");
  writer.write("[info] two");  // a line in two writes stays one line
  writer.write(" halves\n");
  writer.prompt_answered();  // the typed line ended with its line end
  writer.write("Unknown command: x\n");
  writer.write_prompt("> ");
  writer.end_prompt();  // the input ended: nothing more comes after the prompt
  writer.write("[info] last\n");
  const std::string expected =
      "Starting\n> \n[info] one\n> \n[info] two halves\n> Unknown command: x\n> \n[info] last\n";
  EXPECT_TRUE(test_support::eventually([&] { return pipe.drain() == expected; })) << pipe.got;
}

TEST(ConsoleWriter, a_file_has_each_line_when_the_call_returns) {
  std::FILE* file = std::tmpfile();
  ConsoleWriter writer(::fileno(file));
  writer.write("one\n");
  writer.write("two\n");
  std::rewind(file);
  char buffer[16] = {};
  EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, file), 8u);
  EXPECT_EQ(std::string(buffer), "one\ntwo\n");
  std::fclose(file);
}

}  // namespace
}  // namespace common_kox
