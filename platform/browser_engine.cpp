#include "platform/browser_engine.h"

#include <mutex>

namespace platform {
namespace {

// No process of ours is ever a helper while no runtime is bundled.
class MainProcessOnly final : public BrowserEngine {
 public:
  Result<int> execute_process(std::span<char* const>) override { return -1; }
};

std::mutex mutex;
std::shared_ptr<BrowserEngine> replacement;

}  // namespace

std::shared_ptr<BrowserEngine> browser_engine(const std::string&) {
  std::lock_guard lock(mutex);
  if (replacement) return replacement;
  return std::make_shared<MainProcessOnly>();
}

void set_browser_engine(std::shared_ptr<BrowserEngine> engine) {
  std::lock_guard lock(mutex);
  replacement = std::move(engine);
}

}  // namespace platform
