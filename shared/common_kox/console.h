#pragma once
// Lines on standard output that are plain prints, not log records: the progress lines the UI
// reads from a pipe. Inline, so that the modules below common_kox (the persistent store) print
// through it too.
//
// Standard output must never stall or end the program. A pipe or terminal is written by a
// thread of its own from a bounded buffer: a reader that falls behind costs lines (the gap is
// said, with its size, once the reader catches up), and a reader that is gone (a broken pipe)
// ends all output, not the program. A regular file is written at once: it never blocks, and the
// lines are there when the call returns. What waits at exit is written for at most a second.

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

namespace common_kox {

namespace console_detail {

inline constexpr std::size_t kMaxWaitingBytes = 1 << 20;
// At most this much per write, which a pipe that polls writable takes without blocking.
inline constexpr std::size_t kWriteChunk = 4096;
inline constexpr int kPollMs = 100;
inline constexpr auto kDroppedReportPeriod = std::chrono::seconds(1);
inline constexpr auto kExitFlushLimit = std::chrono::seconds(1);

inline bool is_regular_file(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

// What the writer thread shares with the writer's owner.
struct State {
  explicit State(int descriptor) : fd(descriptor) {}
  const int fd;
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable drained;
  std::string waiting;
  std::size_t dropped_lines = 0;
  std::optional<std::chrono::steady_clock::time_point> dropped_said;
  bool writing = false;
  std::string prompt;      // waiting for its answer; shown again after others' lines
  bool at_prompt = false;  // the output ends with the prompt
  bool gone = false;
  bool closing = false;
};

// False once the descriptor is gone (its reader closed it, or it was never open) or the writer
// is closing.
inline bool write_all(State& state, std::string_view text, bool check_closing) {
  while (!text.empty()) {
    if (check_closing) {
      std::lock_guard lock(state.mutex);
      if (state.closing) return false;
    }
    pollfd p{state.fd, POLLOUT, 0};
    const int ready = ::poll(&p, 1, kPollMs);
    if (ready < 0 && errno != EINTR) return false;
    if (ready <= 0) continue;
    if ((p.revents & (POLLERR | POLLNVAL)) && !(p.revents & POLLOUT)) return false;
    const ssize_t n = ::write(state.fd, text.data(), std::min(text.size(), kWriteChunk));
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Under the lock, once the reader has caught up: the gap, said at most once a period.
inline void say_dropped(State& state) {
  const auto now = std::chrono::steady_clock::now();
  if (state.dropped_said && now - *state.dropped_said < kDroppedReportPeriod) return;
  state.dropped_said = now;
  state.waiting = std::to_string(std::exchange(state.dropped_lines, 0)) +
                  " line(s) of output dropped: standard output was not being read\n";
}

inline void run_writer(std::shared_ptr<State> state) {
  std::unique_lock lock(state->mutex);
  for (;;) {
    state->wake.wait(lock, [&] { return state->closing || !state->waiting.empty(); });
    if (state->closing) break;
    std::string chunk = std::exchange(state->waiting, {});
    state->writing = true;
    lock.unlock();
    const bool written = write_all(*state, chunk, true);
    lock.lock();
    state->writing = false;
    if (!written && !state->closing) {
      state->gone = true;
      state->waiting.clear();
    } else if (state->waiting.empty() && state->dropped_lines > 0) {
      say_dropped(*state);
    }
    if (state->gone || (state->waiting.empty() && !state->writing)) state->drained.notify_all();
  }
  state->drained.notify_all();
}

}  // namespace console_detail

/// Writes to one descriptor without ever waiting for its reader (see above).
class ConsoleWriter {
 public:
  explicit ConsoleWriter(int fd) : state_(std::make_shared<console_detail::State>(fd)) {}
  ~ConsoleWriter() {
    {
      std::lock_guard lock(state_->mutex);
      state_->closing = true;
    }
    state_->wake.notify_all();
  }
  ConsoleWriter(const ConsoleWriter&) = delete;
  ConsoleWriter& operator=(const ConsoleWriter&) = delete;

  /// The writer of standard output. Never destroyed: a line printed while the program ends
  /// still has somewhere to go.
  static ConsoleWriter& standard_output() {
    static ConsoleWriter* writer = [] {
      auto* made = new ConsoleWriter(STDOUT_FILENO);
      std::atexit([] { (void)standard_output().flush(console_detail::kExitFlushLimit); });
      return made;
    }();
    return *writer;
  }

  void write(std::string_view text) {
    std::unique_lock lock(state_->mutex);
    auto& s = *state_;
    std::string shown;
    if (!s.prompt.empty() && !text.empty()) {
      // A prompt waits for its answer: what others write goes on lines of its own below it,
      // and the prompt shows again after each whole line.
      if (s.at_prompt) shown = "\n";
      shown.append(text);
      s.at_prompt = text.back() == '\n';
      if (s.at_prompt) shown += s.prompt;
      text = shown;
    }
    put(lock, text);
  }

  /// Writes `prompt` (no line end) and keeps it at the end of the output until
  /// `prompt_answered`: lines written meanwhile do not run on from it.
  void write_prompt(std::string_view prompt) {
    std::unique_lock lock(state_->mutex);
    state_->prompt = prompt;
    state_->at_prompt = true;
    put(lock, prompt);
  }

  /// The prompt was answered with a line: the output goes on from a line start.
  void prompt_answered() {
    std::lock_guard lock(state_->mutex);
    state_->prompt.clear();
    state_->at_prompt = false;
  }

  /// No answer will come: the output goes on below the prompt.
  void end_prompt() {
    std::unique_lock lock(state_->mutex);
    const bool below = !state_->prompt.empty() && state_->at_prompt;
    state_->prompt.clear();
    state_->at_prompt = false;
    if (below) put(lock, "\n");
  }

  /// Waits until everything written so far has been written out, at most `limit`.
  bool flush(std::chrono::milliseconds limit) {
    auto& s = *state_;
    std::unique_lock lock(s.mutex);
    return s.drained.wait_for(lock, limit,
                              [&] { return s.gone || (s.waiting.empty() && !s.writing); });
  }

  /// True once the descriptor's reader is gone: nothing written reaches anybody any more.
  bool gone() {
    std::lock_guard lock(state_->mutex);
    return state_->gone;
  }

 private:
  // Under `lock` (which it may release): queues or writes `text`.
  void put(std::unique_lock<std::mutex>& lock, std::string_view text) {
    auto& s = *state_;
    if (s.gone) return;
    // A file never blocks, and a child of fork() has no writer thread.
    if ((s.waiting.empty() && !s.writing && console_detail::is_regular_file(s.fd)) ||
        ::getpid() != owner_) {
      lock.unlock();
      (void)console_detail::write_all(s, text, false);
      return;
    }
    if (s.waiting.size() + text.size() > console_detail::kMaxWaitingBytes) {
      s.dropped_lines += std::max<std::size_t>(1, std::count(text.begin(), text.end(), '\n'));
      return;
    }
    s.waiting.append(text);
    if (!started_) {
      started_ = true;
      // Detached: it must not keep the process from ending while its reader never reads.
      std::thread(console_detail::run_writer, state_).detach();
    }
    s.wake.notify_one();
  }

  std::shared_ptr<console_detail::State> state_;
  const pid_t owner_ = ::getpid();
  bool started_ = false;  // under the state's lock
};

/// Writes `text` to standard output as it is (no line end added).
inline void write_console(std::string_view text) { ConsoleWriter::standard_output().write(text); }

/// Shows `prompt` on standard output until `console_prompt_answered` (see ConsoleWriter).
inline void write_console_prompt(std::string_view prompt) {
  ConsoleWriter::standard_output().write_prompt(prompt);
}
inline void console_prompt_answered() { ConsoleWriter::standard_output().prompt_answered(); }
inline void end_console_prompt() { ConsoleWriter::standard_output().end_prompt(); }

/// Writes `line` and a line end to standard output.
inline void print_line(std::string_view line) {
  std::string text;
  text.reserve(line.size() + 1);
  text.append(line);
  text.push_back('\n');
  write_console(text);
}

/// Waits until what was written has reached standard output, at most `limit`; false when it
/// has not.
inline bool flush_console(std::chrono::milliseconds limit = std::chrono::seconds(1)) {
  return ConsoleWriter::standard_output().flush(limit);
}

/// True once standard output is gone: nothing written reaches anybody any more.
inline bool console_gone() { return ConsoleWriter::standard_output().gone(); }

}  // namespace common_kox
