#pragma once
// The user's display arrangement as it was when the AR space started, put back when it ends:
// the AR space may rearrange the displays to follow its panels, and that lasts only as long as
// the AR space does.

#include <optional>
#include <vector>

#include "platform/monitors.h"

namespace app::services {

class DesktopLayoutKeeper {
 public:
  /// Notes where the displays are now, unless an earlier arrangement is still kept.
  void remember();
  /// Moves every kept display that is still attached back to its place (windows go with their
  /// displays) and forgets the arrangement. Nothing happens when none is kept.
  void restore();
  bool remembers() const { return before_.has_value(); }

 private:
  std::optional<std::vector<platform::MonitorInfo>> before_;
};

}  // namespace app::services
