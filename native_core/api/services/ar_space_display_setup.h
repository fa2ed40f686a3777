#pragma once
// The UI's handle on the saved display setups: the same file that the renderer's settings window
// writes, read when the manager is loaded. Removing a setup reads the file again and writes it
// under the store's file lock, so setups the renderer saved meanwhile are kept.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "platform/error.h"
#include "shared/common_kox/data/ar_display_setup.h"
#include "shared/persistent_store/persistent.h"

namespace native_core::api::services {

using common_kox::data::ArDisplaySetupState;
using common_kox::data::RenderingWindow;
using common_kox::data::RiRididDisplaySetup;

class RiRididDisplaySetupManager {
 public:
  using Setups = std::map<std::string, std::vector<ArDisplaySetupState>>;

  /// Opens the store of the storage folder; a missing file is created with no setups, and an
  /// unreadable one is set aside and replaced by the empty default. Stops the program only when
  /// the file cannot be opened at all.
  static RiRididDisplaySetupManager load();

  /// A copy of every setup, as held in memory.
  Setups get_all_setups() const;
  /// The screens of the named setup in their order; empty for a name that is not saved.
  std::vector<RenderingWindow> get_rendering_windows(std::string_view name) const;
  /// Drops the named setup from the file as it is now (also when no setup has that name) and
  /// from memory, which then holds the file's other setups as read. A failed write comes back
  /// as its text; the setup is gone from memory either way.
  platform::Result<void> remove_setup(std::string_view name);

 private:
  explicit RiRididDisplaySetupManager(persistent_store::Persistent<RiRididDisplaySetup> store)
      : store_(std::move(store)) {}

  persistent_store::Persistent<RiRididDisplaySetup> store_;
};

}  // namespace native_core::api::services
