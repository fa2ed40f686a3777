#pragma once
// The three session-level steps every action user needs, done once for all of them: binding
// suggestions per interaction profile when a session is created, attaching the action sets after
// them, and one sync a frame while the session runs. Users ask through messages.

#include <memory>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "xr/openxr_layer/action_objects.h"

namespace openxr_layer {

/// One action's suggested bindings under one interaction profile.
struct OxrSuggestActionBinding {
  XrAction action = XR_NULL_HANDLE;
  std::string interaction_profile;
  std::vector<std::string> bindings;
};
struct OxrAttachActionSet {
  std::shared_ptr<ActionSetHandle> set;
};
struct OxrSyncActionSet {
  std::shared_ptr<ActionSetHandle> set;
};

/// Run in the frame of a session's creation, in Update; users write their suggestions there.
inline constexpr engine::app::ScheduleLabel OxrSendActionBindings{"OxrSendActionBindings"};
/// The name of the sync system in PreUpdate: senders go before it, readers after.
inline constexpr const char* kOxrActionSetSyncSet = "oxr_action_set_sync";

class OxrActionBindingPlugin : public engine::app::Plugin {
 public:
  void build(engine::app::App& app) override;
};
class OxrActionAttachingPlugin : public engine::app::Plugin {
 public:
  void build(engine::app::App& app) override;
};
class OxrActionSyncingPlugin : public engine::app::Plugin {
 public:
  void build(engine::app::App& app) override;
};

/// Submits every queued suggestion, one call per profile.
void bind_actions(engine::ecs::World& world);
/// Attaches every queued action set in one call.
void attach_sets(engine::ecs::World& world);
/// Syncs every action set queued since the last run in one call.
void sync_sets(engine::ecs::World& world);

}  // namespace openxr_layer
