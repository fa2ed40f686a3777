#include "xr_stage/data/glass_setting_apply_gate.h"

#include <algorithm>

namespace xr_stage::data {

using ar_driver_utils::GlassSetting;
using ar_driver_utils::GlassSettingKind;
using ar_driver_utils::kind_of;

void GlassSettingApplyGate::request(const GlassSetting& setting, double now) {
  const GlassSettingKind kind = kind_of(setting);
  const auto applied = applied_.find(kind);
  if (applied != applied_.end() && applied->second == setting && !pending_.count(kind)) return;
  pending_.insert_or_assign(kind, setting);
  due_at_.insert_or_assign(kind, now + kQuietTime);
}

void GlassSettingApplyGate::record(const GlassSetting& setting) {
  const GlassSettingKind kind = kind_of(setting);
  applied_.insert_or_assign(kind, setting);
  const auto pending = pending_.find(kind);
  if (pending != pending_.end() && pending->second == setting) remove_pending(kind);
}

void GlassSettingApplyGate::forget_applied(GlassSettingKind kind) { applied_.erase(kind); }

std::optional<GlassSetting> GlassSettingApplyGate::take_due(double now) {
  if (now < next_send_at_ || pending_.empty()) return std::nullopt;
  std::optional<GlassSettingKind> picked;
  for (const auto& [kind, due] : due_at_) {
    if (due <= now) {
      picked = kind;
      break;
    }
  }
  if (!picked) return std::nullopt;
  const GlassSetting setting = pending_.at(*picked);
  remove_pending(*picked);
  const auto applied = applied_.find(*picked);
  if (applied != applied_.end() && applied->second == setting) return std::nullopt;
  applied_.insert_or_assign(*picked, setting);
  next_send_at_ = now + kSpacing;
  return setting;
}

std::optional<double> GlassSettingApplyGate::next_due_at() const {
  if (due_at_.empty()) return std::nullopt;
  double soonest = due_at_.begin()->second;
  for (const auto& [kind, due] : due_at_) soonest = std::min(soonest, due);
  return std::max(soonest, next_send_at_);
}

void GlassSettingApplyGate::remove_pending(GlassSettingKind kind) {
  pending_.erase(kind);
  due_at_.erase(kind);
}

}  // namespace xr_stage::data
