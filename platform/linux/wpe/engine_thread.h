#pragma once
// The one thread WebKit lives on: it owns GLib's default main context, and every WebKit call is
// handed to it. It is made at first use and lasts as long as the process: WebKit binds itself to
// its first thread and cannot be started twice.

#include <chrono>
#include <functional>
#include <optional>

namespace platform::wpe {

class EngineThread {
 public:
  /// The thread, started on the first call.
  static EngineThread& get();

  /// Runs `work` on the engine thread soon; returns at once.
  void post(std::function<void()> work);
  /// Runs `work` on the engine thread and waits for it at most `timeout`; false when it did not
  /// finish in time (it still runs later).
  bool run(std::function<void()> work, std::chrono::milliseconds timeout);

 private:
  EngineThread();
};

}  // namespace platform::wpe
