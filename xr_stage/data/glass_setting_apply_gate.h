#pragma once
// Stands between requests for native glasses settings and the glasses bridge: a request waits
// until its kind has been quiet for 0.12 s, at most one setting leaves per call and never sooner
// than 0.1 s after the previous one, values the glasses already hold are not sent again, and a
// value the glasses report clears a matching request. Times are the engine clock's seconds.

#include <map>
#include <optional>

#include "shared/ar_driver_utils/glass_settings.h"

namespace xr_stage::data {

class GlassSettingApplyGate {
 public:
  static constexpr double kQuietTime = 0.12;
  static constexpr double kSpacing = 0.1;

  /// Wants `setting` on the glasses; a value they hold already, with nothing pending for its
  /// kind, is dropped at once.
  void request(const ar_driver_utils::GlassSetting& setting, double now);
  /// The glasses reported `setting`: it is what they hold.
  void record(const ar_driver_utils::GlassSetting& setting);
  /// The glasses could not confirm what they hold of `kind` (a refused apply, a failed read).
  void forget_applied(ar_driver_utils::GlassSettingKind kind);
  /// Other glasses, or none: nothing is known to be on them.
  void forget_all_applied() { applied_.clear(); }
  /// The setting to send now, if one is due.
  std::optional<ar_driver_utils::GlassSetting> take_due(double now);

  bool has_pending(ar_driver_utils::GlassSettingKind kind) const {
    return pending_.count(kind) > 0;
  }
  const std::map<ar_driver_utils::GlassSettingKind, ar_driver_utils::GlassSetting>& pending()
      const {
    return pending_;
  }
  const std::map<ar_driver_utils::GlassSettingKind, ar_driver_utils::GlassSetting>& applied()
      const {
    return applied_;
  }
  double next_send_at() const { return next_send_at_; }
  /// When take_due next gives a setting (or drops one the glasses hold); none while nothing
  /// is pending.
  std::optional<double> next_due_at() const;

 private:
  void remove_pending(ar_driver_utils::GlassSettingKind kind);

  std::map<ar_driver_utils::GlassSettingKind, ar_driver_utils::GlassSetting> pending_;
  std::map<ar_driver_utils::GlassSettingKind, ar_driver_utils::GlassSetting> applied_;
  // Exactly the pending kinds have an entry.
  std::map<ar_driver_utils::GlassSettingKind, double> due_at_;
  double next_send_at_ = 0.0;
};

}  // namespace xr_stage::data
