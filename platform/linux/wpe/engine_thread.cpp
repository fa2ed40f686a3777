#include "platform/linux/wpe/engine_thread.h"

#include <glib.h>

#include <future>
#include <memory>
#include <thread>

namespace platform::wpe {
namespace {

gboolean run_posted(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void free_posted(gpointer data) { delete static_cast<std::function<void()>*>(data); }

// The loop wakes at least this often to look at its stop token.
constexpr guint kWakeMs = 100;

}  // namespace

EngineThread& EngineThread::get() {
  // Never destroyed: WebKit's threads and GLib types outlive any orderly end of this one.
  static EngineThread* thread = new EngineThread();
  return *thread;
}

EngineThread::EngineThread() {
  std::promise<void> started;
  auto ready = started.get_future();
  // Kept as long as the process: its stop is requested by nobody.
  static std::jthread loop([&started](std::stop_token stop) {
    GMainContext* context = g_main_context_default();
    g_main_context_acquire(context);
    g_timeout_add(
        kWakeMs, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    started.set_value();
    while (!stop.stop_requested()) g_main_context_iteration(context, TRUE);
    g_main_context_release(context);
  });
  ready.wait();
}

void EngineThread::post(std::function<void()> work) {
  g_main_context_invoke_full(g_main_context_default(), G_PRIORITY_DEFAULT, run_posted,
                             new std::function<void()>(std::move(work)), free_posted);
}

bool EngineThread::run(std::function<void()> work, std::chrono::milliseconds timeout) {
  auto done = std::make_shared<std::promise<void>>();
  auto finished = done->get_future();
  post([work = std::move(work), done] {
    work();
    done->set_value();
  });
  return finished.wait_for(timeout) == std::future_status::ready;
}

}  // namespace platform::wpe
