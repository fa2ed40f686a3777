#include "xr_stage/stage_plugins/popup.h"

#include <optional>
#include <vector>

#include <fmt/core.h>

#include "engine/app/frame_demand.h"
#include "engine/time/time.h"
#include "engine/ui/ui.h"
#include "shared/common_kox/console.h"
#include "xr_stage/stage_plugins/log.h"

namespace xr_stage::stage_plugins {
namespace {

using data::PopupKind;
using engine::ecs::Entity;
using engine::ecs::Trigger;
using engine::ecs::World;
using engine::render::Color;
namespace ui = engine::ui;

struct CardLook {
  Color background;
  Color frame;
  Color text;
};

CardLook card_look(PopupKind kind) {
  if (kind == PopupKind::Error) {
    return {Color::rgba(0.14f, 0.04f, 0.04f, 0.94f), Color::rgba(0.94f, 0.27f, 0.27f),
            Color::rgba(0.99f, 0.45f, 0.45f)};
  }
  return {Color::rgba(0.04f, 0.12f, 0.06f, 0.94f), Color::rgba(0.13f, 0.77f, 0.37f),
          Color::rgba(0.13f, 0.77f, 0.37f)};
}

// Queues the popup; the console line is part of the renderer's output.
void observe_show_popup_trigger(Trigger<data::ShowPopupTrigger> t, World& world) {
  common_kox::print_line(
      fmt::format("Queueing popup ({}): {}", popup_kind_name(t->kind), t->message));
  auto& queue = world.resource_mut<PopupQueue>();
  while (queue.entries.size() >= PopupQueue::capacity) {
    popup_log()->warn("popup queue full: dropping the oldest waiting popup ({})",
                      popup_kind_name(queue.entries.front().kind));
    queue.entries.pop_front();
  }
  queue.entries.push_back({t->message, t->kind});
}

// Advances every shown popup and removes those whose time is up, with their card and text.
void popup_timer_system(World& world) {
  const auto* time = world.get_resource<engine::time::Time>();
  const auto delta = time ? time->delta() : std::chrono::nanoseconds{};
  std::vector<Entity> done;
  std::optional<std::chrono::nanoseconds> soonest;
  for (auto [e, popup] : world.query<Popup>()) {
    popup.elapsed += delta;
    if (popup.finished()) {
      done.push_back(e);
    } else if (!soonest || popup.duration - popup.elapsed < *soonest) {
      soonest = popup.duration - popup.elapsed;
    }
  }
  // A loop that sleeps wakes when the next popup's time is up.
  if (soonest) engine::app::request_update_by(world, std::chrono::steady_clock::now() + *soonest);
  for (const Entity e : done) world.commands().entity(e).despawn();
}

// How long a popup of this kind stays.
std::chrono::nanoseconds popup_display_time(PopupKind kind) {
  using namespace std::chrono_literals;
  const bool card = kind == PopupKind::Center || kind == PopupKind::Error;
  return card ? std::chrono::nanoseconds(3500ms) : std::chrono::nanoseconds(2000ms);
}

void spawn_popup(World& world, const QueuedPopup& p) {
  auto commands = world.commands();
  const Popup timer{popup_display_time(p.kind)};
  if (p.kind != PopupKind::Center && p.kind != PopupKind::Error) {
    ui::Node node;
    node.position_type = ui::PositionType::Absolute;
    node.left = ui::Val::px(50);
    node.bottom = ui::Val::px(50);
    commands.spawn(node, ui::Text{p.message, 18.0f, Color::white()}, timer, ui::AboveGui{});
    return;
  }
  const CardLook look = card_look(p.kind);
  ui::Node overlay;
  overlay.position_type = ui::PositionType::Absolute;
  overlay.width = ui::Val::percent(100);
  overlay.height = ui::Val::percent(100);
  overlay.justify_content = ui::JustifyContent::Center;
  overlay.align_items = ui::AlignItems::Center;
  // Over the GUI's windows and backdrops, so a message about the open dialog is not hidden under
  // it. Only the card's box takes the pointer; the full-window layout node draws nothing.
  const Entity root = commands.spawn(overlay, timer, ui::AboveGui{}).id();
  ui::Node card;
  card.padding = ui::UiRect::axes(ui::Val::px(36), ui::Val::px(18));
  card.border = ui::UiRect::all(ui::Val::px(2));
  const Entity card_entity =
      commands
          .spawn(card, ui::BackgroundColor{look.background}, ui::BorderColor{look.frame},
                 ui::BorderRadius::all(14), engine::ecs::Parent(root))
          .id();
  commands.spawn(ui::Node{}, ui::Text{p.message, 20.0f, look.text},
                 engine::ecs::Parent(card_entity));
}

// Shows the oldest waiting popup once none is on screen.
void show_next_popup_system(World& world) {
  if (!world.query<const Popup>().empty()) return;
  auto& queue = world.resource_mut<PopupQueue>();
  if (queue.entries.empty()) return;
  const QueuedPopup next = std::move(queue.entries.front());
  queue.entries.pop_front();
  common_kox::print_line(
      fmt::format("Showing popup ({}): {}", popup_kind_name(next.kind), next.message));
  spawn_popup(world, next);
}

}  // namespace

std::string_view popup_kind_name(PopupKind kind) {
  switch (kind) {
    case PopupKind::Center:
      return "Center";
    case PopupKind::Error:
      return "Error";
    case PopupKind::Bottom:
      break;
  }
  return "Bottom";
}

void PopupPlugin::build(engine::app::App& app) {
  app.world().insert_resource(PopupQueue{});
  app.add_observer(observe_show_popup_trigger);
  app.add_systems(engine::app::Update, popup_timer_system,
                  engine::app::system(show_next_popup_system).after(popup_timer_system));
}

}  // namespace xr_stage::stage_plugins
