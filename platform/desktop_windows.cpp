#include "platform/desktop_windows.h"

#include <filesystem>
#include <system_error>

#include "platform/facility_slot.h"
#include "platform/fake/fake_desktop_windows.h"
#include "platform/linux/x11_windows.h"
#include "platform/platform.h"

namespace platform {
namespace {

detail::FacilitySlot<DesktopWindows>& slot() {
  static detail::FacilitySlot<DesktopWindows> instance(
      [] { return std::make_shared<FakeDesktopWindows>(); },
      [] { return x11::make_desktop_windows(); });
  return instance;
}

}  // namespace

std::shared_ptr<DesktopWindows> desktop_windows() { return slot().get(); }

std::shared_ptr<DesktopWindows> set_desktop_windows(std::shared_ptr<DesktopWindows> facility) {
  return slot().replace(std::move(facility));
}

bool forget_stale_window_manager() {
  return !use_fake_backends() && x11::forget_stale_window_manager();
}

std::optional<std::string> process_executable(std::uint32_t process_id) {
  if (process_id == 0) return std::nullopt;
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/" + std::to_string(process_id) + "/exe", error);
  if (error || path.empty()) return std::nullopt;
  return path.string();
}

}  // namespace platform
