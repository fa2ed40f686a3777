#include "platform/browser_engine.h"

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>

#include <fmt/format.h>

#include "platform/fake/fake_browser_engine.h"
#include "platform/platform.h"

namespace platform {
namespace {

// The engine's helpers are programs of their own here, so no process of ours is ever one.
class MainProcessOnly final : public BrowserEngine {
 public:
  Result<int> execute_process(std::span<char* const>) override { return -1; }
  Result<std::unique_ptr<WebView>> create_view(const WebViewOptions&) override {
    return fail(ErrorKind::NotSupported, "the web engine library is not loaded");
  }
};

// A loaded library stays for the life of the process: its GLib types and the engine's threads
// cannot be taken down again.
Result<web_engine_abi::CreateFn> open_library(const std::string& path) {
  static std::mutex mutex;
  static std::map<std::string, web_engine_abi::CreateFn> loaded;
  std::lock_guard lock(mutex);
  if (auto it = loaded.find(path); it != loaded.end()) return it->second;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    return fail(ErrorKind::NotFound, fmt::format("{} does not exist", path));
  }
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = ::dlerror();
    return fail(ErrorKind::Failed, why ? why : fmt::format("{} could not be loaded", path));
  }
  auto version =
      reinterpret_cast<web_engine_abi::VersionFn>(::dlsym(handle, web_engine_abi::kVersionSymbol));
  auto create =
      reinterpret_cast<web_engine_abi::CreateFn>(::dlsym(handle, web_engine_abi::kCreateSymbol));
  if (!version || !create) {
    return fail(ErrorKind::Failed, fmt::format("{} is not a web engine library", path));
  }
  if (const int v = version(); v != web_engine_abi::kVersion) {
    return fail(ErrorKind::Failed, fmt::format("{} has interface version {}, {} is needed", path, v,
                                               web_engine_abi::kVersion));
  }
  loaded.emplace(path, create);
  return create;
}

}  // namespace

bool apply_frame(const WebViewFrame& frame, std::span<std::uint8_t> page) {
  const std::size_t stride = std::size_t{frame.width} * 4;
  if (page.size() != stride * frame.height) return false;
  if (frame.areas.empty()) {
    if (frame.bgra.size() != page.size()) return false;
    std::memcpy(page.data(), frame.bgra.data(), page.size());
    return true;
  }
  std::size_t bytes = 0;
  for (const auto& a : frame.areas) {
    if (a.x > frame.width || a.y > frame.height || a.width > frame.width - a.x ||
        a.height > frame.height - a.y) {
      return false;
    }
    bytes += std::size_t{a.width} * a.height * 4;
  }
  if (bytes != frame.bgra.size()) return false;
  const std::uint8_t* from = frame.bgra.data();
  for (const auto& a : frame.areas) {
    const std::size_t row = std::size_t{a.width} * 4;
    for (std::uint32_t y = 0; y < a.height; ++y, from += row) {
      std::memcpy(page.data() + (std::size_t{a.y} + y) * stride + std::size_t{a.x} * 4, from, row);
    }
  }
  return true;
}

std::shared_ptr<BrowserEngine> browser_engine(const std::string&) {
  return std::make_shared<MainProcessOnly>();
}

Result<std::shared_ptr<BrowserEngine>> load_browser_engine(const std::string& folder) {
  if (use_fake_backends()) {
    static const auto fake = std::make_shared<FakeBrowserEngine>();
    return std::shared_ptr<BrowserEngine>(fake);
  }
  const std::string path = (std::filesystem::path(folder) / kWebEngineLibraryName).string();
  auto create = open_library(path);
  if (!create) return tl::unexpected(create.error());
  BrowserEngine* engine = (*create)();
  if (!engine) return fail(ErrorKind::Failed, fmt::format("{} could not start", path));
  return std::shared_ptr<BrowserEngine>(engine);
}

}  // namespace platform
