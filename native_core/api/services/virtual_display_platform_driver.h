#pragma once
// The virtual display driver over the platform's virtual-monitor driver: an added monitor counts
// once the desktop lists its display.

#include <chrono>
#include <memory>

#include "native_core/api/services/virtual_display.h"
#include "platform/virtual_monitors.h"

namespace native_core::api::services {

struct VirtualDisplayTiming {
  std::chrono::milliseconds identify{5000};  // how long an added display may take to show
  std::chrono::milliseconds poll{100};
};

class PlatformVirtualDisplayDriver final : public VirtualDisplayDriver {
 public:
  using Timing = VirtualDisplayTiming;

  explicit PlatformVirtualDisplayDriver(std::shared_ptr<platform::VirtualMonitorDriver> monitors,
                                        Timing timing = {});

  std::optional<VirtualDisplayResult> add(const VirtualDisplayConfig& config) override;
  Removal remove_all() override;
  Removal remove(std::uint32_t display_id) override;
  std::vector<std::uint32_t> ids() override;

 private:
  bool desktop_shows(std::uint64_t monitor) const;

  std::shared_ptr<platform::VirtualMonitorDriver> monitors_;
  Timing timing_;
};

}  // namespace native_core::api::services
