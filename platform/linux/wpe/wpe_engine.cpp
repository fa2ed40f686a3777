// The engine library: WPE WebKit offscreen in shared-memory buffers, on a thread of its own.
// Web apps are websites: pages get no bridge to this program and no permissions, downloads are
// cancelled and certificate errors stay fatal.

#include <glib/gstdio.h>
#include <wpe/fdo.h>
#include <wpe/unstable/fdo-shm.h>
#include <wpe/webkit.h>
#include <wpe/wpe.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "platform/browser_engine.h"
#include "platform/linux/wpe/engine_thread.h"
#include "platform/linux/wpe/wpe_view.h"

namespace platform::wpe {
namespace {

constexpr std::chrono::seconds kCreateTimeout{10};

std::shared_ptr<spdlog::logger> log() {
  // The program makes this logger with its sinks before it loads the library.
  if (auto made = spdlog::get(kWebEngineLoggerName)) return made;
  return spdlog::default_logger();
}

// $NAME, else $HOME/`fallback`, followed by orvel_xr/web_engine; made private to the user.
std::string private_folder(const char* name, const char* fallback) {
  const char* base = std::getenv(name);
  std::string root = base && *base ? base : fmt::format("{}/{}", g_get_home_dir(), fallback);
  std::string folder = root + "/orvel_xr/web_engine";
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0 || g_chmod(folder.c_str(), 0700) != 0) {
    log()->error("The web engine folder {} could not be made private", folder);
  }
  return folder;
}

void cancel_download(WebKitWebContext*, WebKitDownload* download, gpointer) {
  log()->info("A web page's download was cancelled");
  webkit_download_cancel(download);
}

bool sandbox_wanted() {
  const char* value = std::getenv("ORVELXR_WEB_SANDBOX");
  return !(value && std::string_view(value) == "0");
}

// Runs once, on the engine thread; null when the backend cannot start.
WebKitWebContext* make_context() {
  if (!wpe_loader_init("libWPEBackend-fdo-1.0.so.1") || !wpe_fdo_initialize_shm()) {
    log()->error("The web engine's offscreen backend could not start");
    return nullptr;
  }
  const std::string data = private_folder("XDG_DATA_HOME", ".local/share");
  const std::string cache = private_folder("XDG_CACHE_HOME", ".cache");
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  webkit_website_data_manager_set_tls_errors_policy(manager, WEBKIT_TLS_ERRORS_POLICY_FAIL);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  const bool sandbox = sandbox_wanted();
  webkit_web_context_set_sandbox_enabled(context, sandbox);
  if (sandbox) {
    log()->info("Web pages run sandboxed; data in {}, cache in {}", data, cache);
  } else {
    log()->warn(
        "Web pages run without the sandbox (ORVELXR_WEB_SANDBOX=0); data in {}, cache in {}", data,
        cache);
  }
  g_signal_connect(context, "download-started", G_CALLBACK(cancel_download), nullptr);
  return context;
}

WebKitWebContext* shared_context() {
  static WebKitWebContext* context = make_context();
  return context;
}

class WpeEngine final : public BrowserEngine {
 public:
  // The engine's helpers are programs of their own, so this process is never one.
  Result<int> execute_process(std::span<char* const>) override { return -1; }

  Result<std::unique_ptr<WebView>> create_view(const WebViewOptions& options) override {
    // Shared with the engine thread, which may finish after the wait gave up.
    struct Outcome {
      bool started = false;
      std::unique_ptr<WpeView> view;
    };
    auto outcome = std::make_shared<Outcome>();
    const bool done = EngineThread::get().run(
        [outcome, options] {
          if (WebKitWebContext* context = shared_context()) {
            outcome->started = true;
            outcome->view = WpeView::create(context, options);
          }
        },
        kCreateTimeout);
    if (!done) return fail(ErrorKind::Timeout, "the web engine did not answer");
    if (!outcome->started) return fail(ErrorKind::Failed, "the web engine could not start");
    if (!outcome->view) return fail(ErrorKind::Failed, "the web engine could not make a view");
    return std::unique_ptr<WebView>(std::move(outcome->view));
  }
};

}  // namespace
}  // namespace platform::wpe

extern "C" __attribute__((visibility("default"))) int xr_web_engine_abi_version() {
  return platform::web_engine_abi::kVersion;
}

extern "C" __attribute__((visibility("default"))) platform::BrowserEngine* xr_web_engine_create() {
  return new platform::wpe::WpeEngine();
}
