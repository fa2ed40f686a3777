#include "xr/openxr_layer/actions.h"

#include <map>

#include "xr/openxr_layer/init.h"
#include "xr/openxr_layer/log.h"
#include "xr/openxr_layer/result_description.h"
#include "xr/xr_layer/session.h"

namespace openxr_layer {

using engine::ecs::World;
namespace app = engine::app;

namespace {

// A text with a NUL inside never reaches the runtime.
XrResult to_path(const OxrInstance& instance, const std::string& text, XrPath* path) {
  if (text.find('\0') != std::string::npos) return XR_ERROR_PATH_FORMAT_INVALID;
  if (!instance.fns().xrStringToPath) return XR_ERROR_FUNCTION_UNSUPPORTED;
  return instance.fns().xrStringToPath(instance.raw(), text.c_str(), path);
}

void run_action_binding_sugestion(app::App& app, World& world) {
  app.run_schedule(OxrSendActionBindings);
  bind_actions(world);
}

}  // namespace

void bind_actions(World& world) {
  const auto* instance = world.get_resource<OxrInstance>();
  const auto* queue = world.messages<OxrSuggestActionBinding>();
  if (!instance || !queue) return;
  // A fresh reader: every suggestion still queued.
  engine::ecs::MessageCursor<OxrSuggestActionBinding> cursor;
  std::map<std::string, std::vector<XrActionSuggestedBinding>> by_profile;
  for (const auto& m : queue->read(cursor)) {
    auto& list = by_profile[m.interaction_profile];
    for (const auto& binding : m.bindings) {
      XrPath path = XR_NULL_PATH;
      if (const XrResult r = to_path(*instance, binding, &path); XR_FAILED(r)) {
        log()->error("Unable to convert path: \"{}\"; error: {}", binding, result_description(r));
        continue;
      }
      list.push_back({m.action, path});
    }
  }
  for (const auto& [profile, list] : by_profile) {
    XrPath path = XR_NULL_PATH;
    if (const XrResult r = to_path(*instance, profile, &path); XR_FAILED(r)) {
      log()->error(
          "Unable to convert interaction profile path: \"{}\"; error: \"{}\" Skipping all "
          "suggestions for this interaction profile",
          profile, result_description(r));
      continue;
    }
    XrInteractionProfileSuggestedBinding suggested{XR_TYPE_INTERACTION_PROFILE_SUGGESTED_BINDING};
    suggested.interactionProfile = path;
    suggested.countSuggestedBindings = static_cast<std::uint32_t>(list.size());
    suggested.suggestedBindings = list.data();
    if (!instance->fns().xrSuggestInteractionProfileBindings) continue;
    switch (instance->fns().xrSuggestInteractionProfileBindings(instance->raw(), &suggested)) {
      case XR_ERROR_ACTIONSETS_ALREADY_ATTACHED:
        log()->error(
            "Binding Suggested for an Action whith an ActionSet that was already attached!");
        break;
      case XR_ERROR_PATH_INVALID:
        log()->error("Invalid Path Suggested!");
        break;
      case XR_ERROR_PATH_UNSUPPORTED:
        log()->error("Suggested Path Unsupported!");
        break;
      default:
        break;
    }
  }
}

void attach_sets(World& world) {
  std::vector<XrActionSet> sets;
  for (const auto& m : world.read_messages<OxrAttachActionSet>()) {
    if (m.set) sets.push_back(m.set->set);
  }
  const auto* session = world.get_resource<OxrSession>();
  if (sets.empty() || !session || !session->fns().xrAttachSessionActionSets) return;
  log()->info("attaching {} sessions", sets.size());
  XrSessionActionSetsAttachInfo info{XR_TYPE_SESSION_ACTION_SETS_ATTACH_INFO};
  info.countActionSets = static_cast<std::uint32_t>(sets.size());
  info.actionSets = sets.data();
  const XrResult r = session->fns().xrAttachSessionActionSets(session->raw(), &info);
  if (XR_SUCCEEDED(r)) {
    log()->info("attached sessions!");
  } else if (r == XR_ERROR_ACTIONSETS_ALREADY_ATTACHED) {
    log()->error("Action Sets Already attached!");
  } else if (r == XR_ERROR_HANDLE_INVALID) {
    log()->error("Invalid ActionSet Handle!");
  } else {
    log()->error("Unhandled Error while attaching action sets: {}", result_description(r));
  }
}

void sync_sets(World& world) {
  std::vector<XrActiveActionSet> active;
  for (const auto& m : world.read_messages<OxrSyncActionSet>()) {
    if (m.set) active.push_back({m.set->set, XR_NULL_PATH});
  }
  const auto* session = world.get_resource<OxrSession>();
  if (active.empty() || !session || !session->fns().xrSyncActions) return;
  XrActionsSyncInfo info{XR_TYPE_ACTIONS_SYNC_INFO};
  info.countActiveActionSets = static_cast<std::uint32_t>(active.size());
  info.activeActionSets = active.data();
  if (const XrResult r = session->fns().xrSyncActions(session->raw(), &info); XR_FAILED(r)) {
    log()->warn("error while syncing actionsets: {}", result_description(r));
  }
}

void OxrActionBindingPlugin::build(app::App& app) {
  app.add_message<OxrSuggestActionBinding>();
  app.add_systems(OxrSendActionBindings, app::system([](World&) {}).named("send_action_bindings"));
  app.add_systems(app::Update,
                  app::system([&app](World& w) { run_action_binding_sugestion(app, w); })
                      .named("run_action_binding_sugestion")
                      .run_if(app::on_message<xr_layer::XrSessionCreatedMessage>()));
}

void OxrActionAttachingPlugin::build(app::App& app) {
  app.add_message<OxrAttachActionSet>();
  app.add_systems(app::PostUpdate,
                  app::system(attach_sets)
                      .named("attach_sets")
                      .run_if(app::on_message<xr_layer::XrSessionCreatedMessage>()));
}

void OxrActionSyncingPlugin::build(app::App& app) {
  app.add_message<OxrSyncActionSet>();
  app.add_systems(
      app::PreUpdate,
      app::system(sync_sets).named(kOxrActionSetSyncSet).run_if(openxr_session_running));
}

}  // namespace openxr_layer
