// Which display shows which of the driver's monitors: by our EDID's serial where the display has
// one, by the name of an area monitor of ours where it has none.

#include "native_core/virtual_display/display_identification.h"

#include <gtest/gtest.h>

#include "native_core/virtual_display/edid.h"
#include "platform/fake/fake_monitors.h"

namespace native_core::virtual_display {
namespace {

platform::MonitorInfo display(std::uint64_t id, std::string name) {
  platform::MonitorInfo m;
  m.id = id;
  m.device_name = std::move(name);
  return m;
}

TEST(DisplayIdentification, displays_are_ours_by_our_edid_or_else_by_our_area_name) {
  platform::FakeMonitorFacility desktop({
      display(0x41, "HDMI-1"),                     // our EDID, serial 2
      display(0x80000123, "ORVELXR-VIRTUAL-3"),    // no EDID: an area of ours
      display(0x80000124, "ORVELXR-VIRTUAL-03"),   // not a name we give
      display(0x42, "ORVELXR-VIRTUAL-4"),          // another maker's EDID wins over the name
      display(0x43, "DP-1"),                       // neither
      display(0x1'80000125, "ORVELXR-VIRTUAL-5"),  // the display id keeps the low 32 bits
  });
  desktop.set_edid(0x41, make_virtual_monitor_edid(2, "Desk"));
  auto foreign = make_virtual_monitor_edid(4, "Other");
  foreign[8] ^= 0xFF;  // another manufacturer
  desktop.set_edid(0x42, foreign);
  EXPECT_EQ(collect_virtual_monitor_ids(desktop),
            (IdentificationMap{{2, 0x41}, {3, 0x80000123}, {5, 0x80000125}}));
}

}  // namespace
}  // namespace native_core::virtual_display
