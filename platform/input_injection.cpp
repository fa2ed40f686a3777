#include "platform/input_injection.h"

#include <mutex>
#include <utility>

#include "platform/fake/fake_input_injector.h"
#include "platform/linux/xtest_injector.h"
#include "platform/platform.h"

namespace platform {
namespace {

// Not a FacilitySlot: making the real injector can fail, and a failure is not kept, so a display
// that comes later is still found.
struct Slot {
  std::mutex mutex;
  std::shared_ptr<InputInjector> replacement;
  std::shared_ptr<InputInjector> fake;
  std::shared_ptr<InputInjector> real;
};

Slot& slot() {
  static Slot instance;
  return instance;
}

}  // namespace

Result<std::shared_ptr<InputInjector>> input_injector() {
  Slot& s = slot();
  std::lock_guard lock(s.mutex);
  if (s.replacement) return s.replacement;
  if (use_fake_backends()) {
    if (!s.fake) s.fake = std::make_shared<FakeInputInjector>();
    return s.fake;
  }
  if (!s.real) {
    auto made = x11::make_input_injector();
    if (!made) return tl::unexpected(made.error());
    s.real = *made;
  }
  return s.real;
}

std::shared_ptr<InputInjector> set_input_injector(std::shared_ptr<InputInjector> injector) {
  Slot& s = slot();
  std::lock_guard lock(s.mutex);
  return std::exchange(s.replacement, std::move(injector));
}

}  // namespace platform
