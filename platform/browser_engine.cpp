#include "platform/browser_engine.h"

namespace platform {
namespace {

// No process of ours is ever a helper while no runtime is bundled.
class MainProcessOnly final : public BrowserEngine {
 public:
  Result<int> execute_process(std::span<char* const>) override { return -1; }
};

}  // namespace

std::shared_ptr<BrowserEngine> browser_engine(const std::string&) {
  return std::make_shared<MainProcessOnly>();
}

}  // namespace platform
