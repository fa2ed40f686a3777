#pragma once
// A deterministic monitor facility: a test scripts the displays and the failures, and observes
// what was staged and applied.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/monitors.h"

namespace platform {

/// The scripted facility; own it through a shared_ptr (its configurators keep it alive). Applying
/// moves the scripted displays, so a later listing shows the new arrangement. Safe to use from
/// several threads.
class FakeMonitorFacility final : public MonitorFacility,
                                  public std::enable_shared_from_this<FakeMonitorFacility> {
 public:
  using Positions = std::map<std::string, std::pair<std::int32_t, std::int32_t>>;

  FakeMonitorFacility() = default;
  explicit FakeMonitorFacility(std::vector<MonitorInfo> monitors);

  /// Two 1920x1080 displays side by side, the left one primary: the displays of a fake process.
  static std::vector<MonitorInfo> standard_monitors();

  // Script.
  void set_monitors(std::vector<MonitorInfo> monitors);
  /// The configurator's devices; by default one per display (name, friendly name).
  void set_devices(std::vector<DisplayDevice> devices);
  /// Makes listing (and the point lookup) fail with `message`.
  void fail_listing(std::string message);
  /// Makes staging the device fail as if its current mode could not be read.
  void fail_current_mode(const std::string& device);
  /// Makes the system refuse staging the device with `code`.
  void reject_stage(const std::string& device, int code);
  /// Makes the final apply fail with `code`.
  void fail_apply(int code);
  /// The display's EDID; without one the display has none.
  void set_edid(std::uint64_t id, std::vector<std::uint8_t> edid);
  /// The modes `set_mode` may switch the display to; without them it refuses every mode.
  void set_modes(std::uint64_t id, std::vector<DisplayMode> modes);

  // Observation.
  /// The positions of each successful apply, in order.
  std::vector<Positions> applied() const;
  /// What live configurator sessions hold staged and not yet applied.
  Positions staged() const;
  /// How many applies were attempted (successful or not).
  int apply_attempts() const;

  Result<std::vector<MonitorInfo>> monitors() override;
  Result<std::optional<MonitorInfo>> monitor_at(std::int32_t x, std::int32_t y) override;
  std::unique_ptr<DisplayConfigurator> display_configurator() override;
  Result<std::vector<std::uint8_t>> edid(std::uint64_t id) override;

 private:
  class Session;
  friend class Session;
  std::vector<DisplayDevice> devices_locked() const;

  mutable std::mutex mutex_;
  std::vector<MonitorInfo> monitors_;
  std::optional<std::vector<DisplayDevice>> devices_;
  std::optional<std::string> listing_failure_;
  std::set<std::string> no_current_mode_;
  std::map<std::string, int> stage_rejections_;
  std::optional<int> apply_failure_;
  std::vector<Positions> applied_;
  std::map<const Session*, Positions> staged_;
  std::map<std::uint64_t, std::vector<std::uint8_t>> edids_;
  std::map<std::uint64_t, std::vector<DisplayMode>> modes_;
  int apply_attempts_ = 0;
};

}  // namespace platform
